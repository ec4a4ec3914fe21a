/*
 * Exercises the TCP layer under the mail client on loopback sockets: resolving and trying
 * addresses, reading lines and bytes, buffered writes, time limits, aborting and closing. The peer
 * is a scripted server, or a bare listener whose port has been closed or whose queue is full.
 * Traced collects a connection's trace lines, from which several tests read the order of events,
 * such as a failed socket closed before the next address is tried. Those lines contain the socket
 * ID, which has to be taken while the socket is open.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "support/smtp_loopback.h"
#include "support/smtp_script_server.h"
#include "transport/tcpip.h"

namespace qc::transport {
namespace {

using qc::test::closeConnection;
using qc::test::raw;
using qc::test::SmtpScriptServer;
using qc::test::stall;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Collects the trace texts and drops their level. The callback holds this, so an object must stay
// where it was constructed.
struct Traced {
    T_TcpIp connection;
    std::vector<std::string> traces;
    explicit Traced(const std::string& hostname) {
        connection.Hostname = hostname;
        connection.OnTrace = [this](const std::string& s, TTraceLevel) { traces.push_back(s); };
    }
    // After Disconnect this gives -1 and after another Connect the new socket, so a test that
    // needs the old ID stores it beforehand.
    std::string id() const { return std::to_string(connection.Socket()); }
};

// A port on which nothing listens any more.
std::uint16_t closedPort() {
    // The call fills in the port it got. Closing the listener at once frees the port, so a connect
    // to it is refused.
    std::uint16_t port = 0;
    ::close(qc::test::listenOnLoopback(port));
    return port;
}

TEST(TcpConnection, HostnameMayNameThePort) {
    struct Case {
        const char* hostname;
        const char* host;
        std::uint16_t port;
        const char* server;
    };
    // The part after the colon is a port only if it is a number that fits 16 bits. "h:99999"
    // exceeds 65535, so the whole text becomes the host, Port applies and serverName() gives
    // "h:99999:25". An empty or non-numeric ending is treated the same way.
    const Case cases[] = {
        {"mail.x.y", "mail.x.y", 25, "mail.x.y:25"},
        {"127.0.0.1:2525", "127.0.0.1", 2525, "127.0.0.1:2525"},
        {"mail.x.y:587", "mail.x.y", 587, "mail.x.y:587"},
        {"mail.x.y:", "mail.x.y:", 25, "mail.x.y::25"},
        {"mail.x.y:smtp", "mail.x.y:smtp", 25, "mail.x.y:smtp:25"},
        {"h:99999", "h:99999", 25, "h:99999:25"},
        // An IPv6 address names its port after brackets; bare, all its colons are its own.
        {"[2001:db8::1]:587", "2001:db8::1", 587, "[2001:db8::1]:587"},
        {"[::1]", "::1", 25, "[::1]:25"},
        {"2001:db8::1", "2001:db8::1", 25, "[2001:db8::1]:25"},
        {"::1:587", "::1:587", 25, "[::1:587]:25"},
        {"[::1]:x", "[::1]:x", 25, "[::1]:x:25"},
    };
    for (const auto& c : cases) {
        T_TcpIp connection;
        connection.Port = 25;
        connection.Hostname = c.hostname;
        EXPECT_EQ(connection.hostPart(), c.host) << c.hostname;
        EXPECT_EQ(connection.effectivePort(), c.port) << c.hostname;
        EXPECT_EQ(connection.serverName(), c.server) << c.hostname;
    }
}

TEST(TcpConnection, UnknownHostsAreNotConnected) {
    // The top-level name invalid is reserved and does not resolve. The empty name fails in the
    // same way, with a message that ends in a blank.
    for (const char* hostname : {"", "no-such-host.invalid"}) {
        T_TcpIp connection;
        connection.Hostname = hostname;
        try {
            connection.Connect();
            ADD_FAILURE() << "connected to " << hostname;
        } catch (const ETcpIpError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Couldn't resolve hostname ") + hostname);
        }
        EXPECT_FALSE(connection.Connected());
        EXPECT_EQ(connection.Socket(), -1);
    }
}

TEST(TcpConnection, RefusedConnectionRaisesTheSocketError) {
    const std::uint16_t port = closedPort();
    Traced t("127.0.0.1:" + std::to_string(port));
    try {
        t.connection.Connect();
        ADD_FAILURE() << "connected";
    } catch (const ESocketError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Error creating socket (127.0.0.1:" + std::to_string(port) + ": Connection refused)");
        EXPECT_EQ(e.ErrorCode, ECONNREFUSED);
    }
    EXPECT_EQ(t.connection.Socket(), -1);
    EXPECT_FALSE(t.connection.Connected());
    // The failed socket is closed before the failure is traced, so nothing is left open when the
    // exception arrives.
    ASSERT_EQ(t.traces.size(), 2u);
    EXPECT_THAT(t.traces[0], HasSubstr("Closed socket ID "));
    EXPECT_EQ(t.traces[1], "Failed to open output socket " + std::to_string(port) + " to host 127.0.0.1");
}

// Resolves every host name to the addresses given.
std::function<std::vector<NetAddress>(const std::string&)> resolvingTo(std::vector<const char*> texts) {
    // The addresses are parsed once and captured by value, so the returned function stays valid
    // after this one ends. It ignores the name it is asked for.
    std::vector<NetAddress> addresses;
    for (const char* text : texts) addresses.push_back(parseAddress(text));
    return [addresses](const std::string&) { return addresses; };
}

TEST(TcpConnection, AServerOnIpv6LoopbackAloneIsReachedByItsAddressAndByAName) {
    SmtpScriptServer byAddress(qc::test::onIpv6Loopback, {raw("220 six\r\n")});
    Traced t(byAddress.hostname());
    EXPECT_EQ(byAddress.hostname(), "[::1]:" + std::to_string(byAddress.port()));
    t.connection.Connect();
    EXPECT_EQ(t.traces.back(), "Opened output socket " + std::to_string(byAddress.port()) +
                                   " to host ::1 successfully; ID " + t.id());
    EXPECT_EQ(t.connection.ReceiveLine(t.connection.Socket()), "220 six");
    EXPECT_EQ(t.connection.Address().text(), "::1");

    // Nothing listens on the name's IPv4 address: the refusal lets its IPv6 address go next.
    SmtpScriptServer byName(qc::test::onIpv6Loopback, {raw("220 six\r\n")});
    T_TcpIp connection;
    connection.Hostname = "mail.test:" + std::to_string(byName.port());
    // Both addresses share the port from Hostname, on which only ::1 has a listener.
    connection.Resolve = resolvingTo({"127.0.0.1", "::1"});
    connection.Connect();
    EXPECT_EQ(connection.ReceiveLine(connection.Socket()), "220 six");
    EXPECT_EQ(connection.Address().text(), "::1");
}

TEST(TcpConnection, AnAddressThatNeverAnswersLetsTheNextOneConnect) {
    SmtpScriptServer server({raw("220 second\r\n")});
    // The silent address needs the server's own port, since one port serves all addresses of a
    // name.
    const qc::test::UnansweredAddress stalled("127.0.0.2", server.port());
    Traced t("mail.test:" + std::to_string(server.port()));
    t.connection.Resolve = resolvingTo({"127.0.0.2", "127.0.0.1"});
    t.connection.Connect();
    EXPECT_EQ(t.connection.ReceiveLine(t.connection.Socket()), "220 second");
    EXPECT_EQ(t.connection.Address(), NetAddress(kLoopback));
    // The attempt that got no answer is given up once the second one connected.
    ASSERT_EQ(t.traces.size(), 3u);
    EXPECT_THAT(t.traces[0], HasSubstr("Closed socket ID "));
    EXPECT_EQ(t.traces[1], "Opened output socket " + std::to_string(server.port()) +
                               " to host 127.0.0.1 successfully; ID " + t.id());
}

TEST(TcpConnection, WhenEveryAddressFailsTheErrorNamesTheServerAndTheLastReason) {
    const std::uint16_t port = closedPort();
    Traced t("mail.test:" + std::to_string(port));
    t.connection.Resolve = resolvingTo({"::1", "127.0.0.1"});
    try {
        t.connection.Connect();
        ADD_FAILURE() << "connected";
    } catch (const ESocketError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Error creating socket (mail.test:" + std::to_string(port) + ": Connection refused)");
    }
    EXPECT_THAT(t.traces,
                ElementsAre(HasSubstr("Closed socket ID "),
                            "Failed to open output socket " + std::to_string(port) + " to host ::1",
                            HasSubstr("Closed socket ID "),
                            "Failed to open output socket " + std::to_string(port) + " to host 127.0.0.1"));
    EXPECT_FALSE(t.connection.Connected());
}

TEST(TcpConnection, ReceiveLineDropsCarriageReturnsAndEndsAtLineFeeds) {
    // Carriage returns are dropped wherever they stand, so "a\rb" reads as ab. "partial" has no
    // line feed and is not returned as a line.
    SmtpScriptServer server({raw("250 OK\r\na\rb\nx\n\r\npartial"), closeConnection()});
    Traced t(server.hostname());
    t.connection.Connect();
    const int socket = t.connection.Socket();
    EXPECT_EQ(t.traces.back(), "Opened output socket " + std::to_string(server.port()) +
                                   " to host 127.0.0.1 successfully; ID " + t.id());
    t.traces.clear();
    EXPECT_EQ(t.connection.ReceiveLine(socket), "250 OK");
    EXPECT_EQ(t.connection.ReceiveLine(socket), "ab");
    EXPECT_EQ(t.connection.ReceiveLine(socket), "x");
    // An empty line gives an empty string, which callers must keep apart from the nullopt of an
    // ended stream.
    EXPECT_EQ(t.connection.ReceiveLine(socket), "");
    EXPECT_FALSE(t.connection.AtEndOfStream(socket));
    EXPECT_EQ(t.connection.ReceiveLine(socket), std::nullopt);
    EXPECT_TRUE(t.connection.AtEndOfStream(socket));
    EXPECT_TRUE(t.connection.EndOfStream());
    EXPECT_EQ(t.connection.ReceiveLine(socket), std::nullopt);
    // Every receive is traced with its size; together they hold the whole stream.
    int received = 0;
    for (const auto& trace : t.traces) {
        const std::string tail = " bytes on socket ID " + t.id();
        ASSERT_TRUE(trace.starts_with("Received ") && trace.ends_with(tail)) << trace;
        // The number stands between the nine characters of "Received " and the tail: "Received 23
        // bytes on socket ID 5" gives 23.
        received += std::stoi(trace.substr(9, trace.size() - 9 - tail.size()));
    }
    // With their line ends the four lines take 8, 4, 2 and 2 bytes, and "partial" takes 7, which
    // makes 23. Dropped carriage returns count too.
    EXPECT_EQ(received, 23);
}

TEST(TcpConnection, BytesReadAheadForALineComeBeforeTheSocket) {
    SmtpScriptServer server({raw("line\r\nrest of it"), closeConnection()});
    T_TcpIp connection;
    connection.Hostname = server.hostname();
    connection.Connect();
    // This read may take more from the socket than the line. ReceiveBytes has to hand out that
    // remainder first, or "rest of it" would lose its beginning.
    EXPECT_EQ(connection.ReceiveLine(connection.Socket()), "line");
    std::string rest;
    char buffer[64];
    for (int count; (count = connection.ReceiveBytes(connection.Socket(), buffer, sizeof buffer)) > 0;)
        rest.append(buffer, static_cast<std::size_t>(count));
    EXPECT_EQ(rest, "rest of it");
    EXPECT_TRUE(connection.AtEndOfStream(connection.Socket()));
}

TEST(TcpConnection, ConnectWhileConnectedClosesTheFirstConnection) {
    SmtpScriptServer server({}, 2);
    Traced t(server.hostname());
    t.connection.Connect();
    const std::string first = t.id();
    t.connection.Connect();
    ASSERT_EQ(t.traces.size(), 3u);
    EXPECT_EQ(t.traces[1], "Closed socket ID " + first);
    EXPECT_THAT(t.traces[2], HasSubstr("Opened output socket"));
    EXPECT_TRUE(t.connection.Connected());
    const std::string second = t.id();
    t.connection.Disconnect();
    EXPECT_EQ(t.traces.back(), "Closed socket ID " + second);
    EXPECT_FALSE(t.connection.Connected());
    EXPECT_EQ(t.connection.Socket(), -1);
    server.finish();
    EXPECT_EQ(server.connectionsAccepted(), 2);
    EXPECT_TRUE(server.mismatches().empty());
}

TEST(TcpConnection, ExecuteReadsEverythingUntilTheServerCloses) {
    // 11 + 70000 + 6 = 70017 bytes. Incoming() must hold them unchanged, carriage returns
    // included, unlike ReceiveLine.
    const std::string greeting = "220 first\r\n" + std::string(70000, 'z') + "\r\nlast";
    SmtpScriptServer server({raw(greeting), closeConnection()});
    T_TcpIp connection;
    connection.Hostname = server.hostname();
    connection.Execute();
    EXPECT_EQ(connection.Incoming(), greeting);
    EXPECT_TRUE(connection.AtEndOfStream(connection.Socket()));
}

TEST(TcpConnection, WritingToAClosedPeerDoesNotEndTheProgram) {
    SmtpScriptServer server({closeConnection()});
    T_TcpIp connection;
    connection.Hostname = server.hostname();
    connection.Connect();
    server.finish();
    // Five million bytes make sure that writes go on after the peer has closed. On POSIX such a
    // write raises SIGPIPE by default, which would end the process; here the loss shows only as
    // nullopt from the next read.
    for (int i = 0; i < 50; ++i) connection.WriteCommand(std::string(100000, 'x'));
    EXPECT_EQ(connection.ReceiveLine(connection.Socket()), std::nullopt);
}

TEST(TcpConnection, CommandLinesCannotCarryASecondCommand) {
    // CR and LF become one blank each, hence the two blanks before RSET. The server sees one odd
    // RCPT line and then NOOP, but no RSET command.
    SmtpScriptServer server({qc::test::expect("RCPT TO: <a@b  RSET>"), qc::test::expect("NOOP")});
    Traced t(server.hostname());
    t.connection.Connect();
    t.connection.WriteCommand("RCPT TO: <a@b\r\nRSET>");
    t.connection.WriteCommand("NOOP");
    t.connection.flush(t.connection.Socket());
    // Commands are traced when written and sent together by flush: 20 + 2 bytes for RCPT and 4 + 2
    // for NOOP make 28, in a single trace.
    EXPECT_EQ(t.traces.back(), "Sent 28 bytes on socket ID " + t.id());
    EXPECT_EQ(t.traces[t.traces.size() - 2], "NOOP");
    t.connection.Disconnect();
    server.finish();
    EXPECT_TRUE(server.mismatches().empty()) << server.mismatches()[0];
}

TEST(TcpConnection, ASilentServerHitsTheTimeLimit) {
    SmtpScriptServer server({stall()});
    T_TcpIp connection;
    connection.Hostname = server.hostname();
    connection.TransferTimeout = 100;
    connection.Connect();
    try {
        connection.ReceiveLine(connection.Socket());
        ADD_FAILURE() << "a line arrived";
    } catch (const ETcpIpError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The server " + server.hostname() + " did not answer within 100 milliseconds");
    }
}

TEST(TcpConnection, AConnectThatIsNeverAnsweredHitsTheTimeLimit) {
    // A listener with a full backlog leaves further handshakes unanswered.
    std::uint16_t port = 0;
    const int listener = qc::test::listenOnLoopback(port);
    ::listen(listener, 0);
    // Copies of the connected descriptors. The next Connect closes the client's own socket, and
    // the copy keeps that connection open in the listener's queue, so the queue fills up.
    std::vector<int> waiting;
    T_TcpIp connection;
    connection.Hostname = "127.0.0.1:" + std::to_string(port);
    connection.ConnectTimeout = 100;
    bool timedOut = false;
    // The system may admit some connections even with a backlog of 0, so up to eight attempts are
    // made until one times out.
    for (int i = 0; i < 8 && !timedOut; ++i) {
        try {
            connection.Connect();
            waiting.push_back(::dup(connection.Socket()));
        } catch (const ETcpIpError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Connecting to " + connection.Hostname + " timed out after 100 milliseconds");
            timedOut = true;
        }
    }
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(connection.Socket(), -1);
    for (int fd : waiting) ::close(fd);
    ::close(listener);
}

// Stop on the window: another thread ends the connection while a receive waits.
TEST(TcpConnection, AnAbortEndsAWaitingReceiveAndOpensNothingUntilReset) {
    // The server holds once the client has spoken: the receive that follows waits.
    SmtpScriptServer server(qc::test::perConnection,
                            {{qc::test::expect("HELLO"), qc::test::hold()}, {qc::test::reply("220 again")}});
    T_TcpIp connection;
    connection.Hostname = server.hostname();
    // If the abort did not wake the receive, the wait would end after five seconds with an
    // exception instead of hanging.
    connection.TransferTimeout = 5000;
    // Set before Connect, so it is in place when the script reaches hold(). WriteCommand only
    // buffers HELLO, so its arrival at the server means that ReceiveLine is already under way.
    server.onHold([&connection] { connection.abort(); });
    connection.Connect();
    connection.WriteCommand("HELLO");
    EXPECT_EQ(connection.ReceiveLine(connection.Socket()), std::nullopt) << "as if the server had closed";
    EXPECT_TRUE(connection.AtEndOfStream(connection.Socket()));
    try {
        // The abort outlasts the connection it ended: Connect refuses until resetAbort(), and the
        // count of 1 shows that nothing reached the server.
        connection.Connect();
        ADD_FAILURE() << "connected after the abort";
    } catch (const ETcpIpError& e) {
        EXPECT_EQ(std::string(e.what()), "Sending to " + server.hostname() + " was stopped");
    }
    EXPECT_FALSE(connection.Connected());
    EXPECT_EQ(server.connectionsAccepted(), 1);

    connection.resetAbort();
    // "220 again" belongs to the second script, so this is a new connection.
    connection.Connect();
    EXPECT_EQ(connection.ReceiveLine(connection.Socket()), "220 again");
}

TEST(TcpConnection, SocketStateTellsWhetherThePeerIsThere) {
    SmtpScriptServer server({});
    T_TcpIp connection;
    connection.Hostname = server.hostname();
    EXPECT_EQ(connection.SocketState(-1), ssNone);
    int fresh = connection.NewSocket();
    EXPECT_EQ(connection.SocketState(fresh), ssNotConnected);
    connection.CloseSocket(fresh);
    EXPECT_EQ(fresh, -1);
    // This number belongs to no open descriptor and counts as a failure, unlike -1, which means
    // that there is no socket.
    EXPECT_EQ(connection.SocketState(1000000), ssFailed);
    connection.Connect();
    EXPECT_EQ(connection.SocketState(connection.Socket()), ssConnected);
}

TEST(TcpConnection, DestroyingAConnectedComponentClosesTheSocket) {
    SmtpScriptServer server({});
    {
        // The scope ends without a Disconnect, so the destructor has to close the socket;
        // otherwise finish() would not return.
        T_TcpIp connection;
        connection.Hostname = server.hostname();
        connection.Connect();
    }
    server.finish();  // returns only once the client has closed
    EXPECT_EQ(server.connectionsAccepted(), 1);
}

}  // namespace
}  // namespace qc::transport
