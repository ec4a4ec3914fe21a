#pragma once
// A real SMTP server (Debian's python3-aiosmtpd) for integration tests,
// started on 127.0.0.1 with an ephemeral port and stopped when this object
// goes away (or by itself when the test process ends, since its input then
// closes). Every mail it receives is read back with Python's email package into
// <folder>/<n>/ (see smtp_real_server.py).
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qc::test {

// A mail as the server received it.
struct ReceivedMail {
    std::string mailFrom;
    std::vector<std::string> rcptTos;
    std::vector<std::pair<std::string, std::string>> headers;  // name, value as written
    std::string body;                                          // the text part, decoded
    bool multipart = false;
    std::vector<std::pair<std::string, std::string>> attachments;  // file name, bytes

    // The header's value, or "(none)" when the mail has no such header.
    std::string header(const std::string& name) const;
};

class RealSmtpServer {
public:
    // Serves until `mails` mails have arrived (0: until it is stopped); options
    // are those of the script ("--smtputf8", "--refuse-ehlo", "--refuse-once" n,
    // "--starttls" cert key, "--login" user password, ...).
    RealSmtpServer(const std::string& folder, int mails, const std::vector<std::string>& options = {});
    ~RealSmtpServer();
    RealSmtpServer(const RealSmtpServer&) = delete;
    RealSmtpServer& operator=(const RealSmtpServer&) = delete;

    std::string hostname() const { return "127.0.0.1:" + std::to_string(port_); }
    std::uint16_t port() const { return port_; }
    // Waits until the server has stopped; true when every mail arrived.
    bool finish();
    // What the n-th mail (from 1) left: file is one of the names of the script, read in UTF-8.
    std::string read(int mail, const std::string& file) const;
    // Connections accepted so far.
    int connections() const;
    // Every mail received so far, in the order they arrived.
    std::vector<ReceivedMail> mails() const;
    // The next line the server prints after its port ("stopped" with
    // --stop-at); empty when it ends first.
    std::string nextLine();

private:
    std::string folder_;
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace qc::test
