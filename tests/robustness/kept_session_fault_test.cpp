// Faults inside a kept session, held by the whole send job: Ann's mail goes
// first on the session, Bob's transaction then meets the fault. The job halts
// on Bob with the server's reason (or, where nothing of Bob's mail was taken,
// sends it once more over a new connection), and Continue finishes the job
// with every entry taken once.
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
    Steps bobsTransaction;  // after Ann's mail on the same session
    const char* error;      // part of the halting error; null: Bob's mail goes once more at once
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
         "'' is not a valid integer value"},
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

TEST_F(KeptSessionFaultTest, EveryEntryIsTakenOnceWhateverEndsTheSession) {
    for (const KeptFault& f : keptFaults()) {
        SCOPED_TRACE(f.name);
        freshJob();
        test::SmtpScriptServer server(test::perConnection,
                                      {kOpen + acceptedMail() + f.bobsTransaction, accepted(3), accepted(3)});
        useServer(server);
        const std::string error = sendExpectingError();
        if (f.error) {
            EXPECT_THAT(error, HasSubstr(f.error));
            EXPECT_EQ(recipients.entries, (std::vector<std::string>{kBob, kCarl}));
            EXPECT_EQ(log(), logFor({kAnn}));
            EXPECT_EQ(formMessage(), std::string("Sending: ") + kBob);
            click("Pause");
            click("Pause");  // the retry starts on a fresh connection
        } else {
            EXPECT_EQ(error, "");
        }
        EXPECT_TRUE(recipients.entries.empty());
        EXPECT_TRUE(mainWindow.isEnabled());
        EXPECT_EQ(log(), logFor({kAnn, kBob, kCarl, "me@example.org"}));
        job.reset();
        const auto to = toPerConnection(server);
        ASSERT_GE(to.size(), 2u);
        EXPECT_EQ(to[0].front(), kAnn);
        // What the second session's server took: every later entry, once.
        EXPECT_THAT(to[1], ElementsAreArray({kBob, kCarl, "me@example.org"}));
        EXPECT_EQ(to.size(), 2u) << "no third connection";
    }
}

// Bob refused and set aside: the job goes on in the same session, the
// refused transaction reset first, and the session ends with QUIT.
TEST_F(KeptSessionFaultTest, ARecipientSetAsideLeavesTheSessionToTheNextMailAfterRset) {
    settings.values[setting::Send::SkipRefused] = "1";
    settings.values[setting::Send::AutoLogout] = "1";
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

}  // namespace
}  // namespace qc::robustness
