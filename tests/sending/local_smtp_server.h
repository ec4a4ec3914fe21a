#pragma once
// A real SMTP server (python3 aiosmtpd) on 127.0.0.1 with an ephemeral port,
// started by the test and stopped when this object goes away; the server also
// stops by itself when the test process ends, since its input then closes.
// Mails it received are read back with Python's email package.
#include <QProcess>
#include <string>
#include <vector>

namespace qc::sending::test {

struct ReceivedMail {
    std::string mailFrom;
    std::vector<std::string> rcptTos;
    std::vector<std::pair<std::string, std::string>> headers;  // name, value
    std::string body;  // the first text part, decoded
    bool multipart = false;
    std::vector<std::pair<std::string, std::string>> attachments;  // file name, bytes

    // The header's value, or "(none)" when the mail has no such header.
    std::string header(const std::string& name) const;
};

class LocalSmtpServer {
public:
    // folder: where the server keeps what it received (a test's temporary
    // folder). refuseOnce: the n-th mail is refused once (0: none).
    explicit LocalSmtpServer(const std::string& folder, int refuseOnce = 0);
    ~LocalSmtpServer();
    LocalSmtpServer(const LocalSmtpServer&) = delete;
    LocalSmtpServer& operator=(const LocalSmtpServer&) = delete;

    int port() const { return port_; }
    // The server text for the settings: "127.0.0.1:<port>".
    std::string hostname() const;
    // Connections accepted so far.
    int connections() const;
    std::vector<ReceivedMail> mails() const;

private:
    std::string folder_;
    QProcess process_;
    int port_ = 0;
};

}  // namespace qc::sending::test
