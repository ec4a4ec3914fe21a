#pragma once
// An SMTP server on 127.0.0.1 that misbehaves on purpose: each connection
// plays its own script (the n-th connection the n-th script, every later one
// the last), so a test can fail exactly one mail of a job. It keeps the raw
// bytes each connection received, so a test can read the wire as it was.
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qc::robustness {

struct Act {
    enum Kind {
        Send,      // the text and CR LF
        Bytewise,  // the same, one byte a send
        Line,      // reads one line of the client
        Data,      // reads the message up to the lone "."
        Close,     // closes the connection
        Stall,     // goes silent until the client closes
    };
    Kind kind;
    std::string text;
};

inline Act say(std::string text) {
    return {Act::Send, std::move(text)};
}
inline Act sayBytewise(std::string text) {
    return {Act::Bytewise, std::move(text)};
}
inline Act hear() {
    return {Act::Line, {}};
}
inline Act hearData() {
    return {Act::Data, {}};
}
inline Act hangUp() {
    return {Act::Close, {}};
}
inline Act goSilent() {
    return {Act::Stall, {}};
}

// A server that accepts one mail for each of `recipients` RCPT commands.
std::vector<Act> accepting(int recipients = 1);

class FaultServer {
public:
    struct Connection {
        std::string bytes;       // everything the client sent, as sent
        bool delivered = false;  // the data ended and the server answered 2xx
    };

    // scripts[i] for the i-th connection; connections past the list play the last.
    explicit FaultServer(std::vector<std::vector<Act>> scripts);
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    // "127.0.0.1:<port>".
    std::string hostname() const;
    std::vector<Connection> connections() const;
    // The RCPT TO addresses of the mails delivered, in order.
    std::vector<std::string> deliveredTo() const;

private:
    void run();
    void play(int client, const std::vector<Act>& script, Connection& record);
    bool readLine(int client, std::string& line, Connection& record);

    std::vector<std::vector<Act>> scripts_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    int client_ = -1;
    bool stopping_ = false;
    std::string pending_;
    std::vector<Connection> connections_;
};

// The lines of raw bytes at CR LF; a CR or LF standing alone is kept in its line.
std::vector<std::string> wireLines(const std::string& bytes);

}  // namespace qc::robustness
