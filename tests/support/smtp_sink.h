#pragma once
// A loopback SMTP sink for benchmarks and load tests: it answers every command
// with 250 (DATA with 354), swallows the message data in large reads and
// counts what it received. One connection at a time, as the mail client opens them.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "support/smtp_loopback.h"

namespace qc::test {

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

    void serve(int client) {
        if (!sendAll(client, "220 sink\r\n")) return;
        std::string pending;
        bool inData = false;
        char buffer[1 << 16];
        while (true) {
            const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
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
                        dataBytes_ += static_cast<long long>(cut - start);
                        pending.erase(0, cut);
                        start = 0;
                        break;
                    }
                    dataBytes_ += static_cast<long long>(end + 2 - start);
                    start = end + 5;
                    inData = false;
                    ++mails_;
                    if (!sendAll(client, "250 queued\r\n")) return;
                    continue;
                }
                const std::size_t end = pending.find("\r\n", start);
                if (end == std::string::npos) break;
                const bool data = pending.compare(start, end - start, "DATA") == 0;
                start = end + 2;
                if (!sendAll(client, data ? "354 go ahead\r\n" : "250 ok\r\n")) return;
                if (data) {
                    inData = true;
                    start -= 2;  // the CR LF before the first line counts for the end search
                }
            }
            pending.erase(0, start);
        }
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
