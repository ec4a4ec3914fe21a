#pragma once
// A loopback SMTP sink that offers STARTTLS or speaks TLS from the first
// byte, with a certificate of the benchmark's own authority: it answers every
// command with 250 (DATA with 354, STARTTLS with 220 and a handshake, a login
// under TLS with 235), swallows
// the data and counts the mails. One connection at a time, as the client opens them.
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/smtp_loopback.h"
#include "support/smtp_sink.h"
#include "support/test_ca.h"

namespace qc::bench {

class TlsSink {
public:
    TlsSink(const qc::test::IssuedCertificate& cert, bool implicit, bool pipelining = false)
        : implicit_(implicit), pipelining_(pipelining) {
        context_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_chain_file(context_, cert.certFile.c_str());
        SSL_CTX_use_PrivateKey_file(context_, cert.keyFile.c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_set_read_ahead(context_, 1);
        listener_ = qc::test::listenOnLoopback(port_);
        thread_ = std::thread([this] { run(); });
    }
    ~TlsSink() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        if (const int client = client_.load(); client >= 0) ::shutdown(client, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
        SSL_CTX_free(context_);
    }
    TlsSink(const TlsSink&) = delete;
    TlsSink& operator=(const TlsSink&) = delete;

    std::string hostname() const { return "localhost:" + std::to_string(port_); }
    long long mails() const { return mails_; }

private:
    // One connection's reads and writes, plain until the handshake.
    struct Peer {
        int fd;
        SSL_CTX* context;
        SSL* ssl = nullptr;
        ~Peer() {
            if (ssl) SSL_free(ssl);
        }
        long receive(char* buffer, int size) {
            return ssl ? SSL_read(ssl, buffer, size) : ::recv(fd, buffer, size, 0);
        }
        bool send(std::string_view text) {
            if (ssl) return SSL_write(ssl, text.data(), static_cast<int>(text.size())) > 0;
            return qc::test::sendAll(fd, text);
        }
        bool tls() const { return ssl != nullptr; }
        bool offersTls() const { return true; }
        bool startTls() {
            ssl = SSL_new(context);
            SSL_set_fd(ssl, fd);
            return SSL_accept(ssl) == 1;
        }
    };

    void run() {
        while (!stopping_) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            client_ = client;
            qc::test::setNoDelay(client);
            {
                Peer peer{client, context_};
                if (!implicit_ || peer.startTls())
                    qc::test::sinkSession(peer, mails_, dataBytes_, pipelining_);
            }
            client_ = -1;
            ::close(client);
        }
    }

    bool implicit_;
    bool pipelining_;
    SSL_CTX* context_ = nullptr;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<int> client_{-1};
    std::atomic<bool> stopping_{false};
    std::atomic<long long> mails_{0};
    std::atomic<long long> dataBytes_{0};
    std::thread thread_;
};

}  // namespace qc::bench
