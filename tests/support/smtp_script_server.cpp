/*
 * Plays scripted SMTP dialogues on one server thread and records what the client sent. The
 * constructors open the listener and then start run(), which serves one connection at a time.
 * play() walks the steps of its script, taking lines from readLine(), which in turn has receive()
 * refill the pending bytes. The records sit behind mutex_, so the test can read them while the
 * thread still runs; after finish() they no longer change.
 */
#include "support/smtp_script_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "support/smtp_loopback.h"

namespace qc::test {

// The command forms of RFC 5321: EHLO, no blank after the colon of MAIL FROM
// and RCPT TO (4.1.1.2), and QUIT after the reply to the data. (An older form
// of the dialogue greeted with HELO, wrote "MAIL FROM: <...>" and sent no QUIT.)
std::vector<SmtpStep> acceptingDialogue(const std::string& helo, const std::string& from,
                                        const std::vector<std::string>& recipients) {
    // The server speaks first, so the script opens with a reply. For two recipients it has 5 + 2 *
    // 2 + 6 = 15 steps.
    std::vector<SmtpStep> steps{reply("220 test ESMTP"), expect("EHLO " + helo), reply("250 hello"),
                                expect("MAIL FROM:<" + from + ">"), reply("250 sender ok")};
    for (const auto& to : recipients) {
        steps.push_back(expect("RCPT TO:<" + to + ">"));
        steps.push_back(reply("250 recipient ok"));
    }
    for (auto step : {expect("DATA"), reply("354 go ahead"), data(), reply("250 queued"), expect("QUIT"),
                      reply("221 bye")})
        steps.push_back(std::move(step));
    return steps;
}

SmtpScriptServer::SmtpScriptServer(std::vector<SmtpStep> script, int connections)
    : scripts_{std::move(script)}, connectionLimit_(connections) {
    released_ = ::eventfd(0, EFD_CLOEXEC);
    // Listening starts before the thread does, so port_ is set and a client can connect as soon as
    // the constructor returns.
    listener_ = listenOnLoopback(port_);
    thread_ = std::thread([this] { run(); });
}

SmtpScriptServer::SmtpScriptServer(PerConnection, std::vector<std::vector<SmtpStep>> scripts)
    : scripts_(std::move(scripts)), connectionLimit_(-1) {
    // run() picks a script with scripts_.size() - 1 as its upper bound, which would wrap around
    // for an empty list.
    if (scripts_.empty()) throw std::invalid_argument("a script per connection needs at least one script");
    released_ = ::eventfd(0, EFD_CLOEXEC);
    listener_ = listenOnLoopback(port_);
    thread_ = std::thread([this] { run(); });
}

SmtpScriptServer::SmtpScriptServer(OnIpv6Loopback, std::vector<SmtpStep> script)
    : scripts_{std::move(script)}, connectionLimit_(1), address_("::1") {
    released_ = ::eventfd(0, EFD_CLOEXEC);
    listener_ = listenOn("::1", port_);
    thread_ = std::thread([this] { run(); });
}

SmtpScriptServer::~SmtpScriptServer() {
    {
        // The shutdowns wake the thread from a blocking accept, receive or poll, so that the join
        // below can end. stopping_ covers a connection accepted just before the lock was taken. A
        // Delay step is not cut short; the join waits for its sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
    }
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
    ::close(released_);
}

std::string SmtpScriptServer::hostname() const {
    // A colon marks an IPv6 address, which needs brackets to keep it apart from the port: "::1"
    // and 2525 give "[::1]:2525".
    const bool v6 = address_.find(':') != std::string::npos;
    return (v6 ? "[" + address_ + "]" : address_) + ":" + std::to_string(port_);
}

void SmtpScriptServer::finish() {
    // After the join the thread is no longer joinable, so a second call and the destructor pass
    // over it.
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
    return static_cast<int>(connections_.size());
}

std::vector<SmtpConnection> SmtpScriptServer::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

void SmtpScriptServer::onHold(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    onHold_ = std::move(hook);
}

void SmtpScriptServer::release() {
    // The write adds one to the eventfd's counter, so a release that comes before its Hold step is
    // kept for it.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(released_, &one, sizeof one);
}

bool SmtpScriptServer::holdUntilReleased(int client) {
    std::function<void()> hook;
    {
        // The hook is copied and then run without the lock, because it may call received() or
        // other methods that take the same mutex.
        std::lock_guard lock(mutex_);
        hook = onHold_;
    }
    if (hook) hook();
    while (true) {
        pollfd waits[] = {{released_, POLLIN, 0}, {client, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) continue;
        if (waits[0].revents & POLLIN) {
            // Reading takes the whole count and sets it to 0. After three releases it reads 3,
            // uses one and writes 2 back.
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(released_, &count, sizeof count);
            // Releases beyond this one wait for the next Hold.
            if (count > 1) {
                const std::uint64_t rest = count - 1;
                [[maybe_unused]] const ssize_t back = ::write(released_, &rest, sizeof rest);
            }
            return true;
        }
        // What the client sends during the hold is stored in pending_ for later steps. Receiving
        // here is also how a closed connection is noticed.
        if (waits[1].revents && !receive(client)) return false;
    }
}

void SmtpScriptServer::run() {
    for (std::size_t n = 0; connectionLimit_ < 0 || n < static_cast<std::size_t>(connectionLimit_); ++n) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                ::close(client);
                return;
            }
            client_ = client;
            connections_.emplace_back();
            // Bytes left over from the connection before must not be read as lines of this one.
            pending_.clear();
        }
        setNoDelay(client);
        // With two scripts, connections 0, 1 and 2 play scripts 0, 1 and 1; a single script is
        // played on every connection. Only a script played to its end leads to the loop below,
        // where further lines count as unexpected.
        if (play(client, scripts_[std::min(n, scripts_.size() - 1)])) {
            std::string line;
            while (readLine(client, line)) {
                std::lock_guard lock(mutex_);
                received_.push_back(line);
                mismatches_.push_back("unexpected " + line);
            }
        }
        std::lock_guard lock(mutex_);
        // Cleared under the same lock as the close, so the destructor cannot shut down a
        // descriptor number that has since been reused.
        client_ = -1;
        ::close(client);
    }
}

// False when the connection has ended.
bool SmtpScriptServer::play(int client, const std::vector<SmtpStep>& script) {
    bool dataEnded = false;  // the step before was a Data step that ended with "."
    // The RCPT TO lines since the transaction began (MAIL FROM) or was reset.
    std::vector<std::string> transaction;
    for (const auto& step : script) {
        std::string line;
        // The flag is taken and cleared at each step, so only the step right after the data sees
        // it; Hold and Delay hand it on. "250 queued" then counts the mail as accepted, "451
        // later" does not.
        const bool afterData = std::exchange(dataEnded, false);
        switch (step.kind) {
            case SmtpStep::Reply:
            case SmtpStep::Raw:
            case SmtpStep::ReplyBytes:
                // Counted before the reply goes out: the client may go on at once.
                if (afterData && !step.text.empty() && step.text[0] == '2') {
                    std::lock_guard lock(mutex_);
                    connections_.back().accepted.push_back(transaction);
                }
                sendReply(client, step);
                break;
            case SmtpStep::Expect: {
                const bool got = readLine(client, line);
                // A new MAIL FROM or a RSET drops the recipients gathered so far, so an abandoned
                // mail does not add its own to the next one.
                if (got && (line.rfind("MAIL FROM:", 0) == 0 || line == "RSET")) transaction.clear();
                if (got && line.rfind("RCPT TO:", 0) == 0) transaction.push_back(line);
                std::lock_guard lock(mutex_);
                if (got) received_.push_back(line);
                // "EHLO *" matches "EHLO host", as only the text before the star is compared; "*"
                // alone takes any line.
                const bool prefix = !step.text.empty() && step.text.back() == '*';
                const bool same =
                    prefix ? line.compare(0, step.text.size() - 1, step.text, 0, step.text.size() - 1) == 0
                           : line == step.text;
                // A wrong line is noted but the script goes on, so one run can show several
                // mismatches. Only the end of the connection stops it.
                if (!got || !same)
                    mismatches_.push_back("expected " + step.text + ", got " + (got ? line : "the end"));
                if (!got) return false;
                break;
            }
            case SmtpStep::Data: {
                std::vector<std::string> message;
                bool got;
                while ((got = readLine(client, line)) && line != ".") message.push_back(line);
                // The lines are kept even when the connection ended before the lone ".", so the
                // test can see how far the message got.
                std::lock_guard lock(mutex_);
                messages_.push_back(std::move(message));
                if (!got) {
                    mismatches_.push_back("the data ended without \".\"");
                    return false;
                }
                dataEnded = true;
                break;
            }
            case SmtpStep::Close: return false;
            case SmtpStep::Stall:
                // Lines read here are left out of received_, though their bytes still go into the
                // connection's record.
                while (readLine(client, line)) {
                }
                return false;
            // A wait between the data and its reply leaves that reply the data's.
            case SmtpStep::Hold:
                if (!holdUntilReleased(client)) return false;
                dataEnded = afterData;
                break;
            case SmtpStep::Delay:
                std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(step.text)));
                dataEnded = afterData;
                break;
        }
    }
    return true;
}

void SmtpScriptServer::sendReply(int client, const SmtpStep& step) {
    if (step.kind == SmtpStep::Raw) {
        sendAll(client, step.text);
    } else if (step.kind == SmtpStep::Reply) {
        sendAll(client, step.text + "\r\n");
    } else {
        // One send for each byte makes the client cope with a reply that arrives in pieces; run()
        // has turned off the delay that would gather them.
        for (char c : step.text + "\r\n")
            if (!sendAll(client, std::string_view(&c, 1))) return;
    }
}

bool SmtpScriptServer::readLine(int client, std::string& line) {
    while (true) {
        // One receive may hold several lines or part of one. From "RSET\r\nQU" this returns "RSET"
        // and leaves "QU" for the next call. A last line without "\n" is not returned when the
        // client closes.
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            pending_.erase(0, end + 1);
            return true;
        }
        if (!receive(client)) return false;
    }
}

bool SmtpScriptServer::receive(int client) {
    char buffer[4096];
    const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
    // 0 means the client closed and a negative count is an error; both end the connection for the
    // caller.
    if (count <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(count));
    // pending_ belongs to the server thread and needs no lock, but the test may be copying
    // connections_ at this moment.
    std::lock_guard lock(mutex_);
    connections_.back().bytes.append(buffer, static_cast<std::size_t>(count));
    return true;
}

}  // namespace qc::test
