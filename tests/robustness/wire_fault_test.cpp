// Faults on the wire, each held by the whole send job: the error says what
// went wrong, the failing entry stays first with no log line, every entry
// before it was delivered and logged once, and Stop or Continue brings the
// job back with no entry lost or sent twice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "robustness/send_fixture.h"
#include "support/smtp_loopback.h"

namespace qc::robustness {
namespace {

using ::testing::HasSubstr;

enum class Host { Server, Refused, Unresolvable };

struct WireFault {
    const char* name;
    Host host;
    std::vector<test::SmtpStep> failing;  // the script of the failing connection
    int failsAt;                          // index of the entry whose mail fails
    const char* error;                    // part of the error's message
};

// Recipients sorted Ann, Bob, Carl; the backup copy is the fourth mail.
std::vector<WireFault> wireFaults() {
    const auto upTo = [](int steps) {
        auto s = accepting(1);
        s.resize(static_cast<std::size_t>(steps));
        return s;
    };
    auto join = [](std::vector<test::SmtpStep> a, std::vector<test::SmtpStep> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    return {
        {"connection refused", Host::Refused, {}, 0, "Error creating socket"},
        {"host that does not resolve", Host::Unresolvable, {}, 0, "Couldn't resolve hostname"},
        {"greeting then silence",
         Host::Server,
         {test::reply("220 ready"), anyLine(), test::stall()},
         1,
         "did not answer within"},
        {"close right after the greeting",
         Host::Server,
         {test::reply("220 ready"), test::closeConnection()},
         1,
         "'' is not a valid integer value"},
        {"MAIL refused", Host::Server, join(upTo(4), {test::reply("550 sender refused")}), 1,
         "sender refused"},
        // A refused recipient stops the mail with the server's reason, before DATA.
        {"RCPT refused", Host::Server, join(upTo(6), {test::reply("550 no such user")}), 1, "no such user"},
        {"silence after DATA", Host::Server, join(upTo(8), {test::stall()}), 1,
         "did not answer within 300 milliseconds"},
        {"DATA refused", Host::Server, join(upTo(8), {test::reply("451 try later")}), 1, "try later"},
        {"552 after the data", Host::Server, join(upTo(10), {test::reply("552 message too big")}), 1,
         "message too big"},
        {"close in the middle of the data", Host::Server,
         join(upTo(9), {anyLine(), anyLine(), test::closeConnection()}), 1,
         "'' is not a valid integer value"},
        {"reply that is not a number",
         Host::Server,
         {test::reply("220 ready"), anyLine(), test::reply("hello there")},
         1,
         "'hel' is not a valid integer value"},
        {"fails only the third mail", Host::Server, join(upTo(4), {test::reply("421 closing down")}), 2,
         "closing down"},
        // A server that refuses the session in its greeting gets QUIT alone.
        {"greeting 554",
         Host::Server,
         {test::reply("554 5.7.1 No SMTP service here"), test::expect("QUIT"), test::reply("221 bye")},
         1,
         "No SMTP service here"},
        // The replies due for the rest of the group never come: the 421 is the reason.
        {"421 to MAIL FROM in a pipelined group",
         Host::Server,
         {test::reply("220 ready"), anyLine(), test::reply("250-hello"), test::reply("250 PIPELINING"),
          anyLine(), anyLine(), anyLine(), test::reply("421 4.7.0 Try again later, closing connection."),
          test::closeConnection()},
         1,
         "4.7.0 Try again later"},
    };
}

// The RCPT command of an entry "Name <address>", with no blank after the colon (RFC 5321 4.1.1.2).
std::string rcptOf(const std::string& entry) {
    const auto open = entry.find('<');
    return "RCPT TO:<" + entry.substr(open + 1, entry.find('>') - open - 1) + ">";
}

class WireFaultTest : public SendFixture {
protected:
    // Runs the job into the fault and checks the state it halts in.
    void runIntoFault(const WireFault& f, test::SmtpScriptServer& server) {
        useServer(server);
        if (f.host == Host::Refused) {
            std::uint16_t port = 0;
            ::close(test::listenOnLoopback(port));  // a port nobody listens on
            settings.values[setting::Mail::Server] = "127.0.0.1:" + std::to_string(port);
        }
        // A label of 64 characters is refused by the resolver itself: no query leaves the machine.
        if (f.host == Host::Unresolvable)
            settings.values[setting::Mail::Server] = std::string(64, 'x') + ".invalid";

        const std::string error = sendExpectingError();
        EXPECT_THAT(error, HasSubstr(f.error));
        const std::vector<std::string> all = {kAnn, kBob, kCarl};
        const std::vector<std::string> before(all.begin(), all.begin() + f.failsAt);
        ASSERT_FALSE(recipients.entries.empty());
        EXPECT_EQ(recipients.entries, std::vector<std::string>(all.begin() + f.failsAt, all.end()));
        EXPECT_EQ(log(), logFor(before));
        std::vector<std::string> delivered;
        for (const auto& e : before) delivered.push_back(rcptOf(e));
        EXPECT_EQ(deliveredTo(server), delivered);
        EXPECT_FALSE(mainWindow.isEnabled());
        EXPECT_TRUE(job->sendForm().isVisible());
        EXPECT_EQ(formMessage(), "Sending: " + all[static_cast<std::size_t>(f.failsAt)]);
        if (f.host != Host::Server) useServer(server);  // the server is back for what follows
    }
};

TEST_F(WireFaultTest, StopEndsTheJobWithTheFailingEntryKept) {
    for (const WireFault& f : wireFaults()) {
        SCOPED_TRACE(f.name);
        freshJob();
        std::vector<std::vector<test::SmtpStep>> scripts(static_cast<std::size_t>(f.failsAt), accepting());
        scripts.push_back(f.host == Host::Server ? f.failing : accepting());
        scripts.push_back(accepting());
        test::SmtpScriptServer server(test::perConnection, scripts);
        runIntoFault(f, server);

        click("Stop");
        EXPECT_TRUE(mainWindow.isEnabled());
        EXPECT_FALSE(job->sendForm().isVisible());
        ASSERT_FALSE(recipients.entries.empty());
        EXPECT_EQ(recipients.entries.front(), (std::vector<std::string>{kAnn, kBob, kCarl}[f.failsAt]));
        EXPECT_EQ(recipients.entries.size(), 3u - static_cast<std::size_t>(f.failsAt));
        job.reset();  // closes the connection the failed mail left open
    }
}

TEST_F(WireFaultTest, ContinueRetriesTheFailingEntryAndSendsEveryEntryOnce) {
    for (const WireFault& f : wireFaults()) {
        SCOPED_TRACE(f.name);
        freshJob();
        std::vector<std::vector<test::SmtpStep>> scripts(static_cast<std::size_t>(f.failsAt), accepting());
        if (f.host == Host::Server) scripts.push_back(f.failing);
        scripts.push_back(accepting());
        test::SmtpScriptServer server(test::perConnection, scripts);
        runIntoFault(f, server);

        click("Pause");  // the first click only clears the running state
        EXPECT_FALSE(mainWindow.isEnabled());
        ASSERT_FALSE(recipients.entries.empty());
        EXPECT_EQ(recipients.entries.front(), (std::vector<std::string>{kAnn, kBob, kCarl}[f.failsAt]));
        click("Pause");  // the second runs the loop again from the failing entry
        EXPECT_TRUE(recipients.entries.empty());
        EXPECT_TRUE(mainWindow.isEnabled());
        EXPECT_FALSE(job->sendForm().isVisible());
        EXPECT_EQ(log(), logFor({kAnn, kBob, kCarl, "me@example.org"}));
        job.reset();
        EXPECT_EQ(deliveredTo(server), (std::vector<std::string>{rcptOf(kAnn), rcptOf(kBob), rcptOf(kCarl),
                                                                 "RCPT TO:<me@example.org>"}));
    }
}

TEST_F(WireFaultTest, RepliesOneByteAtATimeStillDeliverEveryMail) {
    std::vector<test::SmtpStep> script;
    for (test::SmtpStep a : accepting()) {
        if (a.kind == test::SmtpStep::Reply) a.kind = test::SmtpStep::ReplyBytes;
        script.push_back(a);
    }
    // A reply of several lines, byte by byte, is one reply.
    script[2] = test::replyBytes("250-hello\r\n250-SIZE 1000\r\n250 HELP");
    test::SmtpScriptServer server(test::perConnection, {script});
    useServer(server);
    EXPECT_EQ(sendExpectingError(), "");
    EXPECT_TRUE(recipients.entries.empty());
    EXPECT_EQ(log(), logFor({kAnn, kBob, kCarl, "me@example.org"}));
    job.reset();
    EXPECT_EQ(deliveredTo(server).size(), 4u);
}

}  // namespace
}  // namespace qc::robustness
