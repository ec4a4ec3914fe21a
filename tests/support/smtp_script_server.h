#pragma once
// A scripted SMTP server on 127.0.0.1 for protocol tests. It plays a
// transcript table on every connection it accepts: what the server sends,
// what the client must have sent, the message data, a close or a stall.
// Every line the client sent is kept for the test to compare. It can also
// play its own script on each connection, so that a test fails exactly one
// mail of a job, and keeps the raw bytes each connection received.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qc::test {

struct SmtpStep {
    enum Kind {
        Reply,       // the server sends the text and CR LF
        ReplyBytes,  // the same, one byte a send
        Raw,         // the server sends exactly these bytes
        Expect,      // the client must send this line ("*" at the end: any rest)
        Data,        // the client sends message lines up to the lone "."
        Close,       // the server closes the connection
        Stall,       // the server goes silent until the client closes
        Hold,   // the server tells the test (onHold) and goes silent until release() or the client closes
        Delay,  // the server waits text milliseconds, as over a slow link
    };
    Kind kind;
    std::string text;
};

inline SmtpStep reply(std::string text) {
    return {SmtpStep::Reply, std::move(text)};
}
inline SmtpStep replyBytes(std::string text) {
    return {SmtpStep::ReplyBytes, std::move(text)};
}
inline SmtpStep raw(std::string bytes) {
    return {SmtpStep::Raw, std::move(bytes)};
}
inline SmtpStep expect(std::string line) {
    return {SmtpStep::Expect, std::move(line)};
}
inline SmtpStep data() {
    return {SmtpStep::Data, {}};
}
inline SmtpStep closeConnection() {
    return {SmtpStep::Close, {}};
}
inline SmtpStep stall() {
    return {SmtpStep::Stall, {}};
}
inline SmtpStep hold() {
    return {SmtpStep::Hold, {}};
}
inline SmtpStep delay(int milliseconds) {
    return {SmtpStep::Delay, std::to_string(milliseconds)};
}

// A script made of parts: the steps of a, then those of b.
inline std::vector<SmtpStep> operator+(std::vector<SmtpStep> a, const std::vector<SmtpStep>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The usual dialogue of one accepted mail, from the greeting to the reply to QUIT.
std::vector<SmtpStep> acceptingDialogue(const std::string& helo, const std::string& from,
                                        const std::vector<std::string>& recipients);

// Selects the constructor that plays one script for each connection.
struct PerConnection {};
inline constexpr PerConnection perConnection{};
struct OnIpv6Loopback {};
inline constexpr OnIpv6Loopback onIpv6Loopback{};

// What one connection received: its bytes as they came, and the mails the
// server accepted on it (a Data step ended and the next reply began with "2"),
// each as the RCPT TO lines of its own transaction. A kept session may carry
// several mails, and commands of a transaction that was reset or cut off count
// for none.
struct SmtpConnection {
    std::string bytes;
    std::vector<std::vector<std::string>> accepted;
};

class SmtpScriptServer {
public:
    // Plays the script on each of the first `connections` connections. After
    // the script the server reads on until the client closes; anything the
    // client sends then counts as unexpected.
    explicit SmtpScriptServer(std::vector<SmtpStep> script, int connections = 1);
    // Plays scripts[n] on the n-th connection and the last script on every
    // later one; accepts connections until the server is destroyed.
    SmtpScriptServer(PerConnection, std::vector<std::vector<SmtpStep>> scripts);
    // Plays the script on one connection, listening on ::1 alone.
    SmtpScriptServer(OnIpv6Loopback, std::vector<SmtpStep> script);
    ~SmtpScriptServer();
    SmtpScriptServer(const SmtpScriptServer&) = delete;
    SmtpScriptServer& operator=(const SmtpScriptServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "127.0.0.1:<port>" (or "[::1]:<port>"), the form Hostname takes.
    std::string hostname() const;

    // Waits until every connection has been played and closed; then the results hold.
    // Only for a counted number of connections: with a script per connection it would wait forever.
    void finish();
    // Every line the client sent, CR LF removed, in order over all connections.
    std::vector<std::string> received() const;
    // The message lines of each Data step as they came over the wire (dots still doubled).
    std::vector<std::vector<std::string>> messages() const;
    // Rows the client did not follow: "expected X, got Y", "unexpected X".
    std::vector<std::string> mismatches() const;
    int connectionsAccepted() const;
    // Each accepted connection in order; the bytes of an open one so far.
    std::vector<SmtpConnection> connections() const;

    // Runs on the server's thread each time a Hold step begins.
    void onHold(std::function<void()> hook);
    // Any thread: the held step ends and the script goes on (once for each release).
    void release();

private:
    void run();
    bool play(int client, const std::vector<SmtpStep>& script);
    // False when the client closed first.
    bool holdUntilReleased(int client);
    bool readLine(int client, std::string& line);
    // One receive into the pending bytes; false when the client has closed.
    bool receive(int client);
    void sendReply(int client, const SmtpStep& step);

    std::vector<std::vector<SmtpStep>> scripts_;
    int connectionLimit_;  // -1: no limit
    int listener_ = -1;
    int released_ = -1;  // an eventfd counting the releases
    std::uint16_t port_ = 0;
    std::string address_ = "127.0.0.1";
    std::thread thread_;
    mutable std::mutex mutex_;
    int client_ = -1;
    bool stopping_ = false;
    std::string pending_;
    std::function<void()> onHold_;
    std::vector<SmtpConnection> connections_;
    std::vector<std::string> received_;
    std::vector<std::vector<std::string>> messages_;
    std::vector<std::string> mismatches_;
};

}  // namespace qc::test
