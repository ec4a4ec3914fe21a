#include "app/keychain_store.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

#include "common/text.h"

namespace qc::app {
namespace {

// One entry a login: the user at the server as the settings name it.
QString entryKey(const std::string& user, const std::string& server) {
    return toQString(user + "@" + server);
}

// Runs the job to its end; true when it succeeded.
bool run(QKeychain::Job& job, const QString& key) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);  // never a file in clear
    job.setKey(key);
    QEventLoop wait;
    QObject::connect(&job, &QKeychain::Job::finished, &wait, &QEventLoop::quit);
    job.start();
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error() == QKeychain::NoError;
}

}  // namespace

std::optional<std::string> KeychainStore::read(const std::string& user, const std::string& server) {
    QKeychain::ReadPasswordJob job(service_);
    if (!run(job, entryKey(user, server))) return std::nullopt;
    return job.textData().toStdString();
}

bool KeychainStore::write(const std::string& user, const std::string& server, const std::string& password) {
    QKeychain::WritePasswordJob job(service_);
    job.setTextData(QString::fromStdString(password));
    return run(job, entryKey(user, server));
}

bool KeychainStore::remove(const std::string& user, const std::string& server) {
    QKeychain::DeletePasswordJob job(service_);
    return run(job, entryKey(user, server));
}

}  // namespace qc::app
