#include "support/smtp_script_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include "support/smtp_loopback.h"

namespace qc::test {

std::vector<SmtpStep> acceptingDialogue(const std::string& helo, const std::string& from,
                                        const std::vector<std::string>& recipients) {
    std::vector<SmtpStep> steps{reply("220 test ESMTP"), expect("HELO " + helo), reply("250 hello"),
                                expect("MAIL FROM: <" + from + ">"), reply("250 sender ok")};
    for (const auto& to : recipients) {
        steps.push_back(expect("RCPT TO: <" + to + ">"));
        steps.push_back(reply("250 recipient ok"));
    }
    for (auto step : {expect("DATA"), reply("354 go ahead"), data(), reply("250 queued")})
        steps.push_back(std::move(step));
    return steps;
}

SmtpScriptServer::SmtpScriptServer(std::vector<SmtpStep> script, int connections)
    : script_(std::move(script)), connections_(connections) {
    listener_ = listenOnLoopback(port_);
    thread_ = std::thread([this] { run(); });
}

SmtpScriptServer::~SmtpScriptServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
    }
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
}

std::string SmtpScriptServer::hostname() const {
    return "127.0.0.1:" + std::to_string(port_);
}

void SmtpScriptServer::finish() {
    if (thread_.joinable()) thread_.join();
}

std::vector<std::string> SmtpScriptServer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<std::vector<std::string>> SmtpScriptServer::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<std::string> SmtpScriptServer::mismatches() const {
    std::lock_guard lock(mutex_);
    return mismatches_;
}

int SmtpScriptServer::connectionsAccepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

void SmtpScriptServer::run() {
    for (int i = 0; i < connections_; ++i) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                ::close(client);
                return;
            }
            client_ = client;
            ++accepted_;
            pending_.clear();
        }
        setNoDelay(client);
        if (play(client)) {
            std::string line;
            while (readLine(client, line)) {
                std::lock_guard lock(mutex_);
                received_.push_back(line);
                mismatches_.push_back("unexpected " + line);
            }
        }
        std::lock_guard lock(mutex_);
        client_ = -1;
        ::close(client);
    }
}

// False when the connection has ended.
bool SmtpScriptServer::play(int client) {
    for (const auto& step : script_) {
        std::string line;
        switch (step.kind) {
            case SmtpStep::Reply: sendAll(client, step.text + "\r\n"); break;
            case SmtpStep::Raw: sendAll(client, step.text); break;
            case SmtpStep::ReplyBytes:
                for (char c : step.text + "\r\n") sendAll(client, std::string_view(&c, 1));
                break;
            case SmtpStep::Expect: {
                const bool got = readLine(client, line);
                std::lock_guard lock(mutex_);
                if (got) received_.push_back(line);
                const bool prefix = !step.text.empty() && step.text.back() == '*';
                const bool same =
                    prefix ? line.compare(0, step.text.size() - 1, step.text, 0, step.text.size() - 1) == 0
                           : line == step.text;
                if (!got || !same)
                    mismatches_.push_back("expected " + step.text + ", got " + (got ? line : "the end"));
                if (!got) return false;
                break;
            }
            case SmtpStep::Data: {
                std::vector<std::string> message;
                bool got;
                while ((got = readLine(client, line)) && line != ".") message.push_back(line);
                std::lock_guard lock(mutex_);
                messages_.push_back(std::move(message));
                if (!got) {
                    mismatches_.push_back("the data ended without \".\"");
                    return false;
                }
                break;
            }
            case SmtpStep::Close: return false;
            case SmtpStep::Stall:
                while (readLine(client, line)) {
                }
                return false;
        }
    }
    return true;
}

bool SmtpScriptServer::readLine(int client, std::string& line) {
    while (true) {
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            pending_.erase(0, end + 1);
            return true;
        }
        char buffer[4096];
        const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
        if (count <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(count));
    }
}

}  // namespace qc::test
