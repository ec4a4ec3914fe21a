// A kept session with PIPELINING, held by the whole send job: a mail that
// another follows leaves its final "." to the next mail's envelope. Every
// reply still counts for its own mail, the journal and the log follow each
// mail as without pipelining, and Pause and Stop act between two mails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QMetaObject>
#include <algorithm>
#include <filesystem>

#include "robustness/send_fixture.h"
#include "sending/journal.h"

namespace qc::robustness {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Steps = std::vector<test::SmtpStep>;

const Steps kOpenPipelining{test::reply("220 ready"), anyLine(), test::reply("250-hello"),
                            test::reply("250 PIPELINING")};
// MAIL FROM, RCPT TO and DATA, all read before any reply: a client that
// waited for a reply in between would time out.
const Steps kEnvelope{anyLine(), anyLine(), anyLine()};
const Steps kGo{test::reply("250 ok"), test::reply("250 ok"), test::reply("354 go"), test::data()};
const Steps kTaken{test::reply("250 queued")};
// The end of every session.
const Steps kQuit{test::expect("QUIT"), test::reply("221 bye")};

// Ann, Bob and Carl and the backup copy in one round trip each: each
// mail's "." goes with the next one's envelope, and its reply comes first.
Steps fourMails() {
    return kOpenPipelining + kEnvelope + kGo + kEnvelope + kTaken + kGo + kEnvelope + kTaken + kGo + kTaken +
           kEnvelope + kGo + kTaken + kQuit;
}

class HeldEndTest : public SendFixture {
protected:
    void SetUp() override {
        SendFixture::SetUp();
        settings.values["Send.KeepConnection"] = "1";
    }
    sending::JournalState journal() { return sending::parseJournal(dir.read(sending::kJournalName)); }
    void expectJournal(int sent, std::vector<std::string> remaining, bool onWire) {
        const sending::JournalState j = journal();
        EXPECT_EQ(j.sent, sent);
        EXPECT_EQ(j.remaining, remaining);
        EXPECT_EQ(j.onWire, onWire);
    }
    void expectAllTaken() {
        EXPECT_TRUE(recipients.entries.empty());
        EXPECT_TRUE(mainWindow.isEnabled());
        EXPECT_FALSE(std::filesystem::exists(dir.file(sending::kJournalName)));
    }
};

TEST_F(HeldEndTest, FourMailsGoOverOneConnectionInOneRoundTripEach) {
    test::SmtpScriptServer server(fourMails());
    useServer(server);
    EXPECT_EQ(sendExpectingError(), "");
    expectAllTaken();
    EXPECT_EQ(log(), logFor({kAnn, kBob, kCarl, "me@example.org"}));
    job.reset();
    server.finish();
    EXPECT_THAT(server.mismatches(), ::testing::IsEmpty());
    EXPECT_THAT(toPerConnection(server),
                ElementsAre(ElementsAre(kAnn, kBob, kCarl, std::string("me@example.org"))));
}

// The server refuses Ann's mail at its end, in the group that carries Bob's
// envelope: the refusal is Ann's; Bob's data never goes on that connection.
TEST_F(HeldEndTest, ARefusedEndIsThatMailsOwnFailure) {
    const Steps refusedAnn = kOpenPipelining + kEnvelope + kGo + kEnvelope +
                             Steps{test::reply("552 5.2.2 mailbox full"), test::reply("250 ok"),
                                   test::reply("250 ok"), test::reply("354 go")};
    for (const bool skipRefused : {false, true}) {
        SCOPED_TRACE(skipRefused ? "set aside" : "halt");
        settings.values["Send.SkipRefused"] = skipRefused ? "1" : "0";
        freshJob();
        const Steps rest = skipRefused ? kOpenPipelining + kEnvelope + kGo + kEnvelope + kTaken + kGo +
                                             kTaken + kEnvelope + kGo + kTaken + kQuit
                                       : fourMails();
        test::SmtpScriptServer server(test::perConnection, {refusedAnn, rest});
        useServer(server);
        const std::string error = sendExpectingError();
        if (!skipRefused) {
            EXPECT_THAT(error, HasSubstr("mailbox full"));
            EXPECT_EQ(recipients.entries, (std::vector<std::string>{kAnn, kBob, kCarl}));
            EXPECT_EQ(log(), logFor({}));
            expectJournal(0, {kAnn, kBob, kCarl}, true);
            click("Pause");
            click("Pause");  // the retry starts on a fresh connection
            EXPECT_EQ(log(), logFor({kAnn, kBob, kCarl, "me@example.org"}));
        } else {
            EXPECT_EQ(error, "");
            EXPECT_THAT(log(), HasSubstr(std::string("Refused: ") + kAnn));
            EXPECT_THAT(log(), HasSubstr(std::string("Send: ") + kBob + "\r\nSend: " + kCarl));
            EXPECT_THAT(log(), ::testing::Not(HasSubstr(std::string("Send: ") + kAnn)));
        }
        expectAllTaken();
        job.reset();
        const auto to = toPerConnection(server);
        ASSERT_EQ(to.size(), 2u);
        EXPECT_THAT(to[0], ElementsAre(kAnn)) << "Bob's data did not go with Ann's refused end";
        if (skipRefused)
            EXPECT_THAT(to[1], ElementsAre(kBob, kCarl, std::string("me@example.org")));
        else
            EXPECT_THAT(to[1], ElementsAre(kAnn, kBob, kCarl, std::string("me@example.org")));
    }
}

// Ann's end is taken in the group whose RCPT for Bob is refused: Ann is
// done and logged, Bob halts the job with the server's reason.
TEST_F(HeldEndTest, ARefusalOfTheNextEnvelopeLeavesThePreviousMailSent) {
    test::SmtpScriptServer server(
        test::perConnection,
        {kOpenPipelining + kEnvelope + kGo + kEnvelope +
             Steps{test::reply("250 queued"), test::reply("250 ok"), test::reply("550 5.1.1 no such user"),
                   test::reply("554 no valid recipients"), anyLine(), test::reply("221 bye")},
         kOpenPipelining + kEnvelope + kGo + kEnvelope + kTaken + kGo + kTaken + kEnvelope + kGo + kTaken +
             kQuit});
    useServer(server);
    EXPECT_THAT(sendExpectingError(), HasSubstr("no such user"));
    EXPECT_EQ(recipients.entries, (std::vector<std::string>{kBob, kCarl}));
    EXPECT_EQ(log(), logFor({kAnn}));
    expectJournal(1, {kBob, kCarl}, true);
    click("Pause");
    click("Pause");
    expectAllTaken();
    EXPECT_EQ(log(), logFor({kAnn, kBob, kCarl, "me@example.org"}));
    job.reset();
    EXPECT_THAT(server.mismatches(), ::testing::IsEmpty());
    EXPECT_THAT(toPerConnection(server),
                ElementsAre(ElementsAre(kAnn), ElementsAre(kBob, kCarl, std::string("me@example.org"))));
}

// Bob's mail fails before anything of it goes (an address the server cannot
// take): Ann's held end goes alone first and counts for her.
TEST_F(HeldEndTest, ANextMailThatFailsBeforeItsEnvelopeSendsTheHeldEndAlone) {
    const std::string wideBob = "Bøb <bøb@example.org>";
    recipients.entries = {kAnn, wideBob, kCarl};
    test::SmtpScriptServer server(kOpenPipelining + kEnvelope + kGo + kTaken +
                                  Steps{anyLine(), test::reply("221 bye")});
    useServer(server);
    EXPECT_THAT(sendExpectingError(), HasSubstr("non-ASCII"));
    EXPECT_EQ(recipients.entries, (std::vector<std::string>{wideBob, kCarl}));
    EXPECT_EQ(log(), logFor({kAnn}));
    expectJournal(1, {wideBob, kCarl}, true);
    job.reset();
    server.finish();
    EXPECT_THAT(server.mismatches(), ::testing::IsEmpty());
}

// Pause during Ann's mail: her "." goes alone and its reply is read before
// the job pauses; nothing of Bob's mail has gone. Continue goes on over
// the same connection.
TEST_F(HeldEndTest, PauseSendsTheHeldEndAloneBeforeTheJobPauses) {
    test::SmtpScriptServer server(kOpenPipelining + kEnvelope + Steps{test::hold()} + kGo + kTaken +
                                  kEnvelope + kGo + kEnvelope + kTaken + kGo + kTaken + kEnvelope + kGo +
                                  kTaken + kQuit);
    server.onHold([&] {
        QMetaObject::invokeMethod(job->sendForm().findChild<QAbstractButton*>("Pause"), "click",
                                  Qt::QueuedConnection);
        server.release();
    });
    useServer(server);
    EXPECT_EQ(sendExpectingError(), "");
    EXPECT_EQ(formMessage(), "Paused!");
    EXPECT_EQ(recipients.entries, (std::vector<std::string>{kBob, kCarl}));
    EXPECT_EQ(log(), logFor({kAnn}));
    expectJournal(1, {kBob, kCarl}, false);
    const std::vector<std::string> received = server.received();
    EXPECT_EQ(std::count(received.begin(), received.end(), "DATA"), 1) << "nothing of Bob's mail went";
    click("Pause");
    expectAllTaken();
    EXPECT_EQ(log(), logFor({kAnn, kBob, kCarl, "me@example.org"}));
    job.reset();
    server.finish();
    EXPECT_THAT(server.mismatches(), ::testing::IsEmpty());
    EXPECT_EQ(server.connectionsAccepted(), 1);
}

// Stop while Ann's "." is held: it never goes, so Ann's mail is not sent and
// her entry stays, as after a Stop in the middle of a mail.
TEST_F(HeldEndTest, StopWhileAnEndIsHeldSendsNothingMore) {
    test::SmtpScriptServer server(kOpenPipelining + kEnvelope +
                                  Steps{test::reply("250 ok"), test::reply("250 ok"), test::reply("354 go")});
    recipients.onEntry = [&] {
        // The loop asks for Bob's entry with Ann's end held, the worker idle.
        if (job->SmtpClient.endHeld()) click("Stop");
    };
    useServer(server);
    EXPECT_EQ(sendExpectingError(), "");
    recipients.onEntry = nullptr;
    EXPECT_EQ(recipients.entries, (std::vector<std::string>{kAnn, kBob, kCarl}));
    EXPECT_EQ(log(), logFor({}));
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_FALSE(job->SmtpClient.Connected());
    job.reset();
    server.finish();
    ASSERT_EQ(server.connections().size(), 1u);
    const std::string bytes = server.connections().front().bytes;
    EXPECT_EQ(bytes.find("\r\n.\r\n"), std::string::npos) << "no end of data went";
    EXPECT_EQ(bytes.find("QUIT"), std::string::npos);
    EXPECT_TRUE(server.connections().front().accepted.empty());
}

}  // namespace
}  // namespace qc::robustness
