#pragma once
// A loopback SMTP sink for benchmarks and load tests: it answers every command
// with 250 (DATA with 354), swallows the message data in large reads and
// counts what it received. One connection at a time, as the mail client opens them.
// bench/tls_sink.h plays the same session over TLS.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/smtp_loopback.h"

namespace qc::test {

// The sink's side of one session over any connection: peer.receive and
// peer.send as recv and send, peer.offersTls() and peer.startTls() for a
// sink that offers STARTTLS (EHLO then announces it), peer.tls() once it runs.
// With pipelining EHLO also announces PIPELINING. The replies to the commands
// of one read go out together, as a server's do, before the sink waits again.
template <class Peer>
void sinkSession(Peer& peer, std::atomic<long long>& mails, std::atomic<long long>& dataBytes,
                 bool pipelining = false) {
    if (!peer.send("220 sink\r\n")) return;
    std::string pending;
    std::string replies;
    bool inData = false;
    char buffer[1 << 16];
    while (true) {
        if (!replies.empty()) {
            if (!peer.send(replies)) return;
            replies.clear();
        }
        const long count = peer.receive(buffer, sizeof buffer);
        if (count <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(count));
        std::size_t start = 0;
        while (true) {
            if (inData) {
                // The data ends with a line that holds a lone ".".
                const std::size_t end = pending.find("\r\n.\r\n", start);
                if (end == std::string::npos) {
                    // Keep what could be the start of the end line.
                    const std::size_t cut =
                        std::max(start, pending.size() - std::min<std::size_t>(pending.size(), 4));
                    dataBytes += static_cast<long long>(cut - start);
                    pending.erase(0, cut);
                    start = 0;
                    break;
                }
                dataBytes += static_cast<long long>(end + 2 - start);
                start = end + 5;
                inData = false;
                ++mails;
                replies += "250 queued\r\n";
                continue;
            }
            const std::size_t end = pending.find("\r\n", start);
            if (end == std::string::npos) break;
            const std::string_view command(pending.data() + start, end - start);
            start = end + 2;
            if (command == "STARTTLS" && peer.offersTls() && !peer.tls()) {
                replies += "220 go ahead\r\n";
                if (!peer.send(replies) || !peer.startTls()) return;
                replies.clear();
                pending.clear();  // nothing sent before the handshake counts after it
                start = 0;
                break;
            }
            const bool data = command == "DATA";
            if (command.starts_with("EHLO")) {
                std::vector<std::string_view> lines{"sink"};
                if (peer.offersTls() && !peer.tls()) lines.push_back("STARTTLS");
                if (pipelining) lines.push_back("PIPELINING");
                // Under TLS it takes any login at its first line, a password's or a token's.
                if (peer.tls()) lines.push_back("AUTH PLAIN XOAUTH2");
                for (std::size_t i = 0; i < lines.size(); ++i)
                    replies.append(i + 1 < lines.size() ? "250-" : "250 ").append(lines[i]).append("\r\n");
            } else if (command.starts_with("AUTH ")) {
                replies += "235 2.7.0 accepted\r\n";
            } else {
                replies += data ? "354 go ahead\r\n" : "250 ok\r\n";
            }
            if (data) {
                inData = true;
                start -= 2;  // the CR LF before the first line counts for the end search
            }
        }
        pending.erase(0, start);
    }
}

class SmtpSink {
public:
    SmtpSink() {
        listener_ = listenOnLoopback(port_);
        thread_ = std::thread([this] { run(); });
    }
    ~SmtpSink() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        const int client = client_.load();
        if (client >= 0) ::shutdown(client, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    std::string hostname() const { return "127.0.0.1:" + std::to_string(port_); }
    long long mails() const { return mails_; }
    long long dataBytes() const { return dataBytes_; }

private:
    void run() {
        while (!stopping_) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            client_ = client;
            setNoDelay(client);
            serve(client);
            client_ = -1;
            ::close(client);
        }
    }

    // The plain connection as sinkSession reads and writes it.
    struct PlainPeer {
        int fd;
        long receive(char* buffer, int size) { return ::recv(fd, buffer, static_cast<std::size_t>(size), 0); }
        bool send(std::string_view text) { return sendAll(fd, text); }
        bool tls() const { return false; }
        bool offersTls() const { return false; }
        bool startTls() { return false; }
    };

    void serve(int client) {
        PlainPeer peer{client};
        sinkSession(peer, mails_, dataBytes_);
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<int> client_{-1};
    std::atomic<bool> stopping_{false};
    std::atomic<long long> mails_{0};
    std::atomic<long long> dataBytes_{0};
    std::thread thread_;
};

}  // namespace qc::test
