/*
 * Times messages of fixed sizes going back and forth between the calling thread as client and a
 * second thread as server. The bytes are filler; only their number matters, and both sides take it
 * from the same list of steps, which keeps them in step without any parsing. The server thread
 * answers until the connection ends, and it is joined before the TLS contexts it uses are freed.
 */
#include "support/bare_exchange.h"

#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/smtp_loopback.h"

namespace qc::bench {

namespace {

// A connected socket, plain or with TLS over it.
class End {
public:
    // Takes over both the descriptor and ssl; a null ssl means plain.
    End(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
    ~End() {
        if (ssl_) SSL_free(ssl_);
        ::close(fd_);
    }
    End(const End&) = delete;
    End& operator=(const End&) = delete;

    bool write(const std::string& bytes) {
        if (ssl_) return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0;
        return qc::test::sendAll(fd_, bytes);
    }
    // Reads exactly count bytes; false when the peer has gone.
    bool read(std::size_t count) {
        while (count > 0) {
            // Asking for no more than is still missing keeps bytes of the next step out of this
            // one. A count of 100000 takes at most 65536 at first, then the rest.
            const long got = ssl_ ? SSL_read(ssl_, buffer_, static_cast<int>(std::min(count, sizeof buffer_)))
                                  : ::recv(fd_, buffer_, std::min(count, sizeof buffer_), 0);
            if (got <= 0) return false;
            count -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int fd_;
    SSL* ssl_;
    char buffer_[1 << 16];
};

// The handshake is left to the caller. SSL_set_fd does not hand over the descriptor, so freeing
// the SSL leaves the socket open and it must be closed separately.
SSL* overSocket(SSL_CTX* context, int fd) {
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    SSL_set_read_ahead(ssl, 1);
    return ssl;
}

}  // namespace

std::vector<ExchangeStep> pipelinedMail() {
    // 357 bytes out and 44 back in a single round trip.
    return {{5 + 24 + 22 + 6 + 300, 12 + 8 + 8 + 16}};
}

std::vector<ExchangeStep> mailOneCommandAtATime() {
    // The same 357 and 44 bytes in four round trips, so the two lists differ only in how the bytes
    // are grouped.
    return {{24, 8}, {22, 8}, {6, 16}, {300 + 5, 12}};
}

double bareExchangeRate(const qc::test::IssuedCertificate& server, bool tls,
                        const std::vector<ExchangeStep>& mail, int mails) {
    std::uint16_t port = 0;
    const int listener = qc::test::listenOnLoopback(port);
    SSL_CTX* serverContext = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(serverContext, server.certFile.c_str());
    SSL_CTX_use_PrivateKey_file(serverContext, server.keyFile.c_str(), SSL_FILETYPE_PEM);
    SSL_CTX* clientContext = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(clientContext, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(clientContext);

    // The thread uses this function's locals by reference, so every way out below has to pass the
    // join.
    std::thread answering([&] {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        qc::test::setNoDelay(fd);
        SSL* ssl = tls ? overSocket(serverContext, fd) : nullptr;
        // No End owns the two yet, so a failed handshake releases them by hand.
        if (ssl && SSL_accept(ssl) != 1) {
            SSL_free(ssl);
            ::close(fd);
            return;
        }
        End end(fd, ssl);
        std::vector<std::string> replies;
        // Built before the loop so that no allocation falls into the measured exchange.
        for (const ExchangeStep& step : mail) replies.emplace_back(step.reply, 'r');
        // Has no count of its own: it ends when a read or write fails after the client shuts the
        // connection down.
        while (true)
            for (std::size_t i = 0; i < mail.size(); ++i)
                if (!end.read(mail[i].request) || !end.write(replies[i])) return;
    });

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // Stays 0 unless every step succeeds, which is how failure is told at the end.
    double rate = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        qc::test::setNoDelay(fd);
        SSL* ssl = tls ? overSocket(clientContext, fd) : nullptr;
        if (ssl) SSL_set1_host(ssl, "localhost");
        const bool open = !ssl || SSL_connect(ssl) == 1;
        // Made even after a failed handshake, so that it closes the socket in either case.
        End end(fd, ssl);
        std::vector<std::string> requests;
        for (const ExchangeStep& step : mail) requests.emplace_back(step.request, 'q');
        bool whole = open;
        // Connecting and the handshake are already over and stay out of the rate.
        const auto start = std::chrono::steady_clock::now();
        for (int m = 0; whole && m < mails; ++m)
            for (std::size_t i = 0; whole && i < mail.size(); ++i)
                whole = end.write(requests[i]) && end.read(mail[i].reply);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (whole) rate = mails / took.count();
        ::shutdown(fd, SHUT_RDWR);
    } else {
        ::close(fd);
    }
    ::shutdown(listener, SHUT_RDWR);  // wakes an accept no client came to
    answering.join();
    ::close(listener);
    SSL_CTX_free(clientContext);
    SSL_CTX_free(serverContext);
    // Thrown only here, with the thread joined and everything released.
    if (rate == 0) throw std::runtime_error("the bare exchange failed");
    return rate;
}

}  // namespace qc::bench
