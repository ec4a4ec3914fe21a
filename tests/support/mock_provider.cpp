/*
 * Runs two python3 helper scripts as child processes and reads back what they leave in a folder.
 * The provider reports its port as the first line of its standard output, and its token files are
 * read afresh on each call. The browser writes its page to a file, which is read only after that
 * process has ended.
 */
#include "support/mock_provider.h"

#include <QFile>
#include <stdexcept>

namespace qc::test {

MockProvider::MockProvider(const QString& folder, const QString& cert, const QString& key,
                           const QStringList& options)
    : folder_(folder) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start("/usr/bin/python3",
                   QStringList{QUILLCAST_MOCK_PROVIDER_SCRIPT, folder, cert, key} + options);
    // The first line is the port; a provider that does not start ends the test.
    while (!process_.canReadLine() && process_.waitForReadyRead(-1)) {
    }
    // toInt() gives 0 for an empty or non-numeric line, so 0 stands for a failed start.
    port_ = process_.readLine().trimmed().toInt();
    if (port_ == 0) throw std::runtime_error("the mock provider did not start");
}

MockProvider::~MockProvider() {
    // The end of its input is the script's signal to stop; the wait after it has no time limit.
    process_.closeWriteChannel();
    process_.waitForFinished(-1);
}

QStringList MockProvider::lines(const QString& name) const {
    QFile file(folder_ + "/" + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

QStringList MockProvider::tokenRequests() const {
    return lines("token_requests");
}

QStringList MockProvider::accessTokens() const {
    return lines("access_tokens");
}

StandInBrowser::~StandInBrowser() {
    process_.waitForFinished(-1);
}

void StandInBrowser::open(const QString& url) {
    process_.waitForFinished(-1);  // the page opened before
    started_ = true;
    process_.start("/usr/bin/python3", {QUILLCAST_STAND_IN_BROWSER_SCRIPT, url, folder_ + "/browser-page"});
}

QString StandInBrowser::page() {
    if (!started_) return {};
    process_.waitForFinished(-1);
    QFile file(folder_ + "/browser-page");
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace qc::test
