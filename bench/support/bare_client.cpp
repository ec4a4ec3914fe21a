/*
 * Times small mails sent one after another over a single SMTP session by a client that does
 * nothing else. bareClientRate connects, greets, upgrades to TLS if asked, and measures only the
 * mails themselves. Session hides whether bytes travel plain or encrypted: a non-null ssl_
 * switches both its reading and its writing. Replies are counted, not judged, so a refusal passes
 * for an answer, while a lost connection or failed handshake throws.
 */
#include "support/bare_client.h"

#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "support/smtp_loopback.h"

namespace qc::bench {

namespace {

// One session's reads and writes, plain until STARTTLS.
class Session {
public:
    explicit Session(int fd) : fd_(fd) {}
    // SSL_shutdown still writes to the socket, so the descriptor is closed last.
    ~Session() {
        if (ssl_) {
            SSL_shutdown(ssl_);  // close_notify, as the program says goodbye
            SSL_free(ssl_);
        }
        if (context_) SSL_CTX_free(context_);
        ::close(fd_);
    }
    // A copy would free the same SSL objects and close the same descriptor twice.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void write(const std::string& bytes) {
        const bool sent = ssl_ ? SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0
                               : qc::test::sendAll(fd_, bytes);
        if (!sent) throw std::runtime_error("the sink went away");
    }
    // Reads the next count replies, each up to its last line ("250 ", not "250-").
    void replies(int count) {
        while (count > 0) {
            // Bytes behind the last counted reply stay in input_ for the next call, as several
            // replies may arrive in one read.
            const std::size_t end = input_.find("\r\n");
            if (end == std::string::npos) {
                fill();
                continue;
            }
            // For "250-A" then "250 B", the first line leaves count alone and the second lowers
            // it. The length test keeps a shorter line from being judged by bytes beyond its end.
            if (end < 4 || input_[3] != '-') --count;
            input_.erase(0, end + 2);
        }
    }
    // Call only once the reply to STARTTLS has been read, since the handshake starts on the same
    // socket at once.
    void startTls(const std::string& host) {
        context_ = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_default_verify_paths(context_);
        ssl_ = SSL_new(context_);
        SSL_set_fd(ssl_, fd_);
        SSL_set_read_ahead(ssl_, 1);
        // This has the certificate checked against the name; the next call only tells the server
        // which name is wanted.
        SSL_set1_host(ssl_, host.c_str());
        SSL_set_tlsext_host_name(ssl_, host.c_str());
        if (SSL_connect(ssl_) != 1) throw std::runtime_error("the TLS handshake failed");
    }

private:
    void fill() {
        const long got =
            ssl_ ? SSL_read(ssl_, buffer_, sizeof buffer_) : ::recv(fd_, buffer_, sizeof buffer_, 0);
        // An orderly close counts as failure too, or replies() would loop forever waiting for a
        // line.
        if (got <= 0) throw std::runtime_error("the sink went away");
        input_.append(buffer_, static_cast<std::size_t>(got));
    }

    int fd_;
    SSL_CTX* context_ = nullptr;
    SSL* ssl_ = nullptr;
    std::string input_;
    char buffer_[1 << 14];
};

// About the size of a small mail as the program writes it: its header and four lines.
std::string smallMessage() {
    std::string message =
        "From: Ann Smith <ann@x.y>\r\nMessage-ID: <1797956727.2.F998FFF7A7D1D7FA@x.y>\r\n"
        "Date: Tue, 22 Dec 2026 16:25:27 +0000\r\nSubject: Hello\r\nTo: Bob <bob@x.y>\r\n"
        "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n"
        "Content-Transfer-Encoding: 7bit\r\n\r\n";
    // The closing "." line is left to the caller. No line here starts with a dot, so none needs
    // doubling.
    return message + "Hi Bob,\r\na short note.\r\n\r\nAnn\r\n";
}

}  // namespace

double bareClientRate(const std::string& hostname, bool startTls, bool pipelining, int mails) {
    const std::size_t colon = hostname.rfind(':');
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(hostname.substr(colon + 1))));
    // Owns the socket from here, so the throws below close it.
    Session session(fd);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot reach the sink");
    qc::test::setNoDelay(fd);
    session.replies(1);
    session.write("EHLO bench\r\n");
    session.replies(1);
    if (startTls) {
        session.write("STARTTLS\r\n");
        session.replies(1);
        session.startTls(hostname.substr(0, colon));
        // The server forgets the first EHLO once TLS is up, so it is said again.
        session.write("EHLO bench\r\n");
        session.replies(1);
    }
    const std::string commands = "MAIL FROM:<ann@x.y>\r\nRCPT TO:<bob@x.y>\r\nDATA\r\n";
    const std::string message = smallMessage() + ".\r\n";
    const auto start = std::chrono::steady_clock::now();
    // DATA ends each group because the message must wait for its reply. Three mails read 3 + 4 + 4
    // + 1 = 12 replies, four a mail; mails must be at least 1.
    if (pipelining) {
        session.write(commands);
        session.replies(3);
        for (int m = 1; m < mails; ++m) {
            session.write(message + commands);
            session.replies(4);
        }
        session.write(message);
        session.replies(1);
    } else {
        for (int m = 0; m < mails; ++m)
            for (const std::string& step :
                 {std::string("MAIL FROM:<ann@x.y>\r\n"), std::string("RCPT TO:<bob@x.y>\r\n"),
                  std::string("DATA\r\n"), message}) {
                session.write(step);
                session.replies(1);
            }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    session.write("QUIT\r\n");
    session.replies(1);
    return mails / took.count();
}

}  // namespace qc::bench
