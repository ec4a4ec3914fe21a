/*
 * Runs a test SMTP server as a Python child process and reads back what it received. The
 * constructor blocks until the script has printed its port, so hostname() can be used at once, and
 * the destructor ends the process. Results come by way of the folder: connections() counts the
 * lines of a log in it, and mails() runs a second script on it that answers in JSON.
 */
#include "sending/local_smtp_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <stdexcept>

namespace qc::sending::test {
namespace {

const QString kPython = QStringLiteral(QUILLCAST_TEST_PYTHON);
const QString kScripts = QStringLiteral(QUILLCAST_SENDING_TEST_DIR);

// Each character stands for one byte, so Latin-1 gives the bytes back; UTF-8 would make two of
// each one above 127.
std::string bytes(const QJsonValue& v) { return v.toString().toLatin1().toStdString(); }

std::string fromHex(const QString& hex) { return QByteArray::fromHex(hex.toLatin1()).toStdString(); }

}  // namespace

std::string ReceivedMail::header(const std::string& name) const {
    for (const auto& [n, v] : headers)
        if (n == name) return v;
    // Tells a missing header from an empty one. Names are compared exactly, case included.
    return "(none)";
}

LocalSmtpServer::LocalSmtpServer(const std::string& folder, int refuseOnce) : folder_(folder) {
    QStringList args{kScripts + "/smtp_server.py", QString::fromStdString(folder)};
    if (refuseOnce > 0) args << "--refuse-once" << QString::number(refuseOnce);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(kPython, args);
    if (!process_.waitForStarted()) throw std::runtime_error("the test SMTP server did not start");
    // Output may arrive in pieces, so this waits for a whole line; the 30 seconds apply to each
    // wait.
    while (!process_.canReadLine())
        if (!process_.waitForReadyRead(30000)) throw std::runtime_error("the test SMTP server gave no port");
    port_ = process_.readLine().trimmed().toInt();
    // toInt() gives 0 for text that is no number, which ends here too.
    if (port_ <= 0) throw std::runtime_error("the test SMTP server gave no port");
}

LocalSmtpServer::~LocalSmtpServer() {
    // The closed input is the server's cue to end; it is killed if it still runs after 30 seconds.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(30000)) process_.kill();
    process_.waitForFinished();
}

std::string LocalSmtpServer::hostname() const { return "127.0.0.1:" + std::to_string(port_); }

int LocalSmtpServer::connections() const {
    std::ifstream in(folder_ + "/connections.log");
    int count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    return count;
}

std::vector<ReceivedMail> LocalSmtpServer::mails() const {
    QProcess parser;
    parser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    parser.start(kPython, {kScripts + "/parse_mail.py", QString::fromStdString(folder_)});
    if (!parser.waitForFinished(60000) || parser.exitCode() != 0)
        throw std::runtime_error("the mail parser failed");
    std::vector<ReceivedMail> result;
    for (const QJsonValue& m : QJsonDocument::fromJson(parser.readAllStandardOutput()).array()) {
        const QJsonObject o = m.toObject();
        ReceivedMail mail;
        const QJsonObject envelope = o["envelope"].toObject();
        mail.mailFrom = bytes(envelope["mail_from"]);
        for (const QJsonValue& r : envelope["rcpt_tos"].toArray()) mail.rcptTos.push_back(bytes(r));
        const QJsonObject headers = o["headers"].toObject();
        // QJsonObject is sorted by key, so the headers come in order of name, not as they stood in
        // the mail.
        for (auto it = headers.begin(); it != headers.end(); ++it)
            mail.headers.emplace_back(it.key().toStdString(), bytes(it.value()));
        mail.body = bytes(o["body"]);
        mail.multipart = o["multipart"].toBool();
        for (const QJsonValue& a : o["attachments"].toArray())
            mail.attachments.emplace_back(bytes(a.toObject()["name"]), fromHex(a.toObject()["hex"].toString()));
        result.push_back(std::move(mail));
    }
    return result;
}

}  // namespace qc::sending::test
