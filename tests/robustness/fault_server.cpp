/*
 * Plays scripted SMTP conversations over loopback on a background thread, one client at a time.
 * The constructor opens the listener and starts run(), which accepts a client, has play() step
 * through that connection's script and then closes the socket. Incoming bytes collect in pending_,
 * from which readLine() cuts lines, and are also kept raw for the test. The test thread may ask
 * for results while a connection is live, so connections_, client_ and stopping_ are shared under
 * mutex_, while pending_ belongs to the server thread alone.
 */
#include "robustness/fault_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include "support/smtp_loopback.h"

namespace qc::robustness {

// Each recipient adds one read and one reply between the sender and DATA steps, so accepting(2)
// yields 5 + 4 + 4 = 13 acts.
std::vector<Act> accepting(int recipients) {
    std::vector<Act> script = {say("220 fault.test ready"), hear(), say("250 hello"), hear(),
                               say("250 sender ok")};
    for (int i = 0; i < recipients; ++i) {
        script.push_back(hear());
        script.push_back(say("250 recipient ok"));
    }
    for (const Act& a : {hear(), say("354 go ahead"), hearData(), say("250 queued")}) script.push_back(a);
    return script;
}

FaultServer::FaultServer(std::vector<std::vector<Act>> scripts) : scripts_(std::move(scripts)) {
    listener_ = test::listenOnLoopback(port_);
    thread_ = std::thread([this] { run(); });
}

FaultServer::~FaultServer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Wakes a recv() blocked on a client that is still connected; without it the join below
        // could wait forever.
        if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
    }
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
}

std::string FaultServer::hostname() const {
    return "127.0.0.1:" + std::to_string(port_);
}

std::vector<FaultServer::Connection> FaultServer::connections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

std::vector<std::string> FaultServer::deliveredTo() const {
    std::vector<std::string> out;
    for (const auto& c : connections()) {
        if (!c.delivered) continue;
        for (const auto& line : wireLines(c.bytes))
            if (line.rfind("RCPT TO:", 0) == 0) out.push_back(line);
    }
    return out;
}

void FaultServer::run() {
    for (std::size_t n = 0;; ++n) {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A client accepted just as the destructor set the flag is dropped here, since the
            // destructor saw no client_ to shut down.
            if (stopping_) {
                ::close(client);
                return;
            }
            client_ = client;
            connections_.emplace_back();
        }
        test::setNoDelay(client);
        Connection record;
        pending_.clear();
        // Needs at least one script: with two, connections 0, 1, 2 play scripts 0, 1, 1.
        play(client, scripts_[std::min(n, scripts_.size() - 1)], record);
        // Held through the close, so the destructor cannot shut down a descriptor number that has
        // already been released.
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.back() = record;
        client_ = -1;
        ::close(client);
    }
}

bool FaultServer::readLine(int client, std::string& line, Connection& record) {
    while (true) {
        // One recv() may bring several pipelined lines or half a line: from "DATA\r\nSub" this
        // returns "DATA" and leaves "Sub" for the next call.
        const std::size_t end = pending_.find("\r\n");
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 2);
            return true;
        }
        char buffer[4096];
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(got));
        record.bytes.append(buffer, static_cast<std::size_t>(got));
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.back().bytes = record.bytes;
    }
}

void FaultServer::play(int client, const std::vector<Act>& script, Connection& record) {
    std::string line;
    bool dataEnded = false;
    for (const Act& act : script) {
        switch (act.kind) {
            case Act::Send:
            case Act::Bytewise:
                // Counted before the answer goes out: the client may go on at once.
                if (dataEnded && !act.text.empty() && act.text[0] == '2') {
                    record.delivered = true;
                    std::lock_guard<std::mutex> lock(mutex_);
                    connections_.back().delivered = true;
                }
                // Only the first reply after the data decides delivery: a 554 here keeps a later
                // 250 from counting.
                dataEnded = false;
                if (act.kind == Act::Send) {
                    if (!test::sendAll(client, act.text + "\r\n")) return;
                } else {
                    for (char c : act.text + "\r\n")
                        if (!test::sendAll(client, std::string(1, c))) return;
                }
                break;
            case Act::Line:
                if (!readLine(client, line, record)) return;
                break;
            case Act::Data:
                do {
                    if (!readLine(client, line, record)) return;
                } while (line != ".");
                dataEnded = true;
                break;
            case Act::Close: return;
            case Act::Stall: break;
        }
    }
    // After the script, and while stalled, read on until the client closes.
    while (readLine(client, line, record)) {
    }
}

std::vector<std::string> wireLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        // An unfinished last line is kept, while a closing CR LF adds no empty one: "a\r\nb" gives
        // "a" and "b", "a\r\n" just "a".
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace qc::robustness
