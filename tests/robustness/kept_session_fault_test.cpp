// Faults inside a kept session, held by the whole send job: the mails before
// it go first on the session, then one mail's transaction meets the fault.
// The job halts on that entry with the server's reason (or, where nothing of
// its mail was taken, sends it once more over a new connection), and Continue
// finishes the job with every entry taken once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "robustness/send_fixture.h"

namespace qc::robustness {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using Steps = std::vector<test::SmtpStep>;

const Steps kOpen{test::reply("220 ready"), anyLine(), test::reply("250 hello")};

// One accepted transaction, whatever its commands say.
Steps acceptedMail() {
    return {anyLine(), test::reply("250 ok"), anyLine(),    test::reply("250 ok"),
            anyLine(), test::reply("354 go"), test::data(), test::reply("250 queued")};
}

Steps accepted(int mails) {
    Steps s = kOpen;
    for (int i = 0; i < mails; ++i) s = s + acceptedMail();
    return s + Steps{anyLine(), test::reply("221 bye")};
}

struct KeptFault {
    const char* name;
    Steps transaction;  // of the mail that meets the fault, after the mails before it on the same session
    const char* error;  // part of the halting error; null: the mail goes once more at once
    // Its end went out before the server closed: asked about before it goes again.
    bool inDoubt = false;
};

std::vector<KeptFault> keptFaults() {
    const Steps mail{anyLine(), test::reply("250 ok")}, rcpt{anyLine(), test::reply("250 ok")};
    return {
        {"MAIL refused", {anyLine(), test::reply("550 sender refused")}, "sender refused"},
        {"RCPT refused", mail + Steps{anyLine(), test::reply("550 no such user")}, "no such user"},
        {"DATA refused", mail + rcpt + Steps{anyLine(), test::reply("451 try later")}, "try later"},
        {"552 after the data",
         mail + rcpt + Steps{anyLine(), test::reply("354 go"), test::data(), test::reply("552 too big")},
         "too big"},
        {"close in the middle of the data",
         mail + rcpt + Steps{anyLine(), test::reply("354 go"), anyLine(), anyLine(), test::closeConnection()},
         "The server closed the connection", true},
        {"421 to MAIL: the session's end",
         {anyLine(), test::reply("421 closing down"), test::closeConnection()},
         nullptr},
        {"the server closed the idle session", {test::closeConnection()}, nullptr},
    };
}

class KeptSessionFaultTest : public SendFixture {
protected:
    void SetUp() override {
        SendFixture::SetUp();
        settings.values[setting::Send::KeepConnection] = "1";
    }
};

// Bob's mail starts on its own after Ann's; Carl's begins behind Bob's, while
// the window does Bob's step, and meets the fault as the mail on the wire.
TEST_F(KeptSessionFaultTest, EveryEntryIsTakenOnceWhateverEndsTheSession) {
    const std::vector<std::string> order = {kAnn, kBob, kCarl, "me@example.org"};
    for (const std::ptrdiff_t faulty : {1, 2})
        for (const KeptFault& f : keptFaults()) {
            SCOPED_TRACE(std::string(f.name) + (faulty == 1 ? ", Bob's mail" : ", Carl's mail"));
            freshJob();
            Steps first = kOpen;
            for (std::ptrdiff_t i = 0; i < faulty; ++i) first = first + acceptedMail();
            test::SmtpScriptServer server(test::perConnection,
                                          {first + f.transaction, accepted(3), accepted(3)});
            useServer(server);
            const std::string error = sendExpectingError();
            if (f.error) {
                EXPECT_THAT(error, HasSubstr(f.error));
                EXPECT_EQ(recipients.entries,
                          std::vector<std::string>(order.begin() + faulty, order.end() - 1));
                EXPECT_EQ(log(), logFor(std::vector<std::string>(order.begin(), order.begin() + faulty)));
                EXPECT_EQ(formMessage(), "Sending: " + order[static_cast<std::size_t>(faulty)]);
                click("Pause");
                prompts.buttons = {Button::Yes};
                click("Pause");  // the retry starts on a fresh connection
                EXPECT_EQ(prompts.asked.size(), f.inDoubt ? 1u : 0u);
                prompts = test::FakePrompts();
            } else {
                EXPECT_EQ(error, "");
            }
            EXPECT_TRUE(recipients.entries.empty());
            EXPECT_TRUE(mainWindow.isEnabled());
            EXPECT_EQ(log(), logFor(order));
            job.reset();
            const auto to = toPerConnection(server);
            ASSERT_GE(to.size(), 2u);
            // The first session's server had the mails before the fault's (and
            // the faulty one's data, where the fault came after it).
            ASSERT_GE(to[0].size(), static_cast<std::size_t>(faulty));
            EXPECT_EQ(std::vector<std::string>(to[0].begin(), to[0].begin() + faulty),
                      std::vector<std::string>(order.begin(), order.begin() + faulty));
            // What the second session's server took: every later entry, once.
            EXPECT_THAT(to[1], ElementsAreArray(order.begin() + faulty, order.end()));
            EXPECT_EQ(to.size(), 2u) << "no third connection";
        }
}

// Bob refused and set aside: the job goes on in the same session, the
// refused transaction reset first, and the session ends with QUIT.
TEST_F(KeptSessionFaultTest, ARecipientSetAsideLeavesTheSessionToTheNextMailAfterRset) {
    settings.values[setting::Send::SkipRefused] = "1";
    const Steps bobRefused{anyLine(), test::reply("250 ok"), anyLine(),
                           test::reply("550 5.1.1 no such user")};
    const Steps reset{test::expect("RSET"), test::reply("250 reset")};
    test::SmtpScriptServer server(kOpen + acceptedMail() + bobRefused + reset + acceptedMail() +
                                  acceptedMail() + Steps{test::expect("QUIT"), test::reply("221 bye")});
    useServer(server);
    EXPECT_EQ(sendExpectingError(), "");
    EXPECT_TRUE(recipients.entries.empty());
    EXPECT_THAT(log(), HasSubstr("Refused: Bob <bob@example.org> (550 5.1.1 no such user)\r\nSend: Carl"));
    server.finish();
    EXPECT_THAT(server.mismatches(), ::testing::IsEmpty());
    EXPECT_EQ(deliveredTo(server),
              (std::vector<std::string>{"RCPT TO:<ann@example.org>", "RCPT TO:<carl@example.org>",
                                        "RCPT TO:<me@example.org>"}));
}

// With the settings a person starts with ("Logout automatically" off) a kept
// session still ends with QUIT and its reply: at the end of the job, on Stop
// after a Pause, and when it has carried its count of mails.
TEST_F(KeptSessionFaultTest, EverySessionEndsWithQuit) {
    ASSERT_FALSE(settings.boolean(setting::Send::AutoLogout));
    const Steps quit{test::expect("QUIT"), test::reply("221 bye")};
    struct Case {
        const char* name;
        std::vector<Steps> scripts;  // one a connection
        const char* mailsPerSession;
        bool stopAfterPause;
    };
    const Case cases[] = {
        {"the end of the job",
         {kOpen + acceptedMail() + acceptedMail() + acceptedMail() + acceptedMail() + quit},
         "100",
         false},
        {"Stop after a Pause", {kOpen + acceptedMail() + quit}, "100", true},
        {"the count of mails",
         {kOpen + acceptedMail() + acceptedMail() + quit, kOpen + acceptedMail() + acceptedMail() + quit},
         "2",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshJob();
        settings.values[setting::Send::MailsPerSession] = c.mailsPerSession;
        state.onUpdate = [&, first = state.updates + 1](int step) {
            if (c.stopAfterPause && step == first) click("Pause");
        };
        test::SmtpScriptServer server(test::perConnection, c.scripts);
        useServer(server);
        EXPECT_EQ(sendExpectingError(), "");
        if (c.stopAfterPause) {
            EXPECT_EQ(formMessage(), "Paused!");
            click("Stop");
        }
        job.reset();
        state.onUpdate = nullptr;
        EXPECT_THAT(server.mismatches(), ::testing::IsEmpty());
        const auto connections = server.connections();
        ASSERT_EQ(connections.size(), c.scripts.size());
        for (const auto& connection : connections)
            EXPECT_TRUE(connection.bytes.ends_with("\r\nQUIT\r\n")) << connection.bytes;
    }
}

}  // namespace
}  // namespace qc::robustness
