// A job that goes on past a refused recipient, and that waits and tries a
// mail again after a temporary failure, against the scripted server. The
// waits pass at once: the test stands in for the clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QMetaObject>
#include <filesystem>

#include "robustness/send_fixture.h"
#include "sending/resume.h"

namespace qc::robustness {
namespace {

using ::testing::HasSubstr;

// The accepting dialogue up to (not including) step `steps`, then `then`.
std::vector<test::SmtpStep> failingAt(int steps, std::vector<test::SmtpStep> then) {
    auto s = accepting(1);
    s.resize(static_cast<std::size_t>(steps));
    s.insert(s.end(), then.begin(), then.end());
    return s;
}
// A reply to RCPT TO (step 6), to MAIL FROM (4), to DATA (8).
std::vector<test::SmtpStep> rcptReply(const char* reply) {
    return failingAt(6, {test::reply(reply)});
}
std::vector<test::SmtpStep> mailReply(const char* reply) {
    return failingAt(4, {test::reply(reply)});
}
std::vector<test::SmtpStep> dataReply(const char* reply) {
    return failingAt(8, {test::reply(reply)});
}

// Each case with one connection per mail and with the session kept between mails.
class RefusalRetryTest : public SendFixture, public ::testing::WithParamInterface<const char*> {
protected:
    static constexpr const char* kDora = "Dora <dora@example.org>";
    std::vector<int> waits;
    std::vector<std::string> waitingTexts;
    std::function<void(int)> duringWait;
    std::int64_t nowMs = 1'000'000;

    void SetUp() override {
        SendFixture::SetUp();
        settings.values[setting::Send::KeepConnection] = GetParam();
        // The scripts play one mail a connection: a kept session carries one mail.
        settings.values[setting::Send::MailsPerSession] = "1";
        newJob();
    }
    // A fresh job over Ann, Bob, Carl and Dora whose waits the test counts.
    void newJob() {
        freshJob();
        recipients.entries.push_back(kDora);
        waits.clear();
        waitingTexts.clear();
        // A clock of the test's own: a wait passes at once, unless a click
        // during it (Pause, Stop) ends it first.
        job->setWaitClock([this] { return nowMs; },
                          [this](std::int64_t untilMs, const std::function<bool()>& goOn) {
                              waits.push_back(static_cast<int>((untilMs - nowMs) / 1000));
                              waitingTexts.push_back(formMessage());
                              if (duringWait) duringWait(static_cast<int>(waits.size()));
                              if (goOn()) nowMs = untilMs;
                          });
    }
    // Ann's mail goes through, then Bob's connections follow the scripts, then everything is accepted.
    std::unique_ptr<test::SmtpScriptServer> serverFailingBob(std::vector<std::vector<test::SmtpStep>> bob) {
        bob.insert(bob.begin(), accepting());
        bob.push_back(accepting());
        auto server = std::make_unique<test::SmtpScriptServer>(test::perConnection, bob);
        useServer(*server);
        return server;
    }
    bool journalLeft() { return std::filesystem::exists(dir.file("Quillcast.qcj")); }
};

std::string rcptOf(const char* mail) {
    return std::string("RCPT TO:<") + mail + ">";
}

TEST_P(RefusalRetryTest, ARefusedRecipientIsSetAsideAndTheJobGoesOn) {
    settings.values[setting::Send::SkipRefused] = "1";
    auto server = serverFailingBob({rcptReply("550 5.1.1 no such user")});
    EXPECT_EQ(sendExpectingError(), "");

    EXPECT_TRUE(recipients.entries.empty());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_FALSE(journalLeft());
    const std::string lines = log();
    EXPECT_THAT(
        lines,
        HasSubstr("Send: Ann <ann@example.org>\r\nRefused: Bob <bob@example.org> (550 5.1.1 no such user)"));
    EXPECT_THAT(lines, HasSubstr(")\r\nSend: Carl <carl@example.org>\r\nSend: Dora <dora@example.org>\r\n"
                                 "Send: me@example.org\r\n"));
    EXPECT_EQ(dir.read("Quillcast-refused.qcr"), "Bob <bob@example.org>\r\n");
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].text,
              "1 recipients were refused by the server. They are saved in Quillcast-refused.qcr.");
    ASSERT_EQ(job->refused().size(), 0u) << "the list went to the file";
    job.reset();
    EXPECT_EQ(deliveredTo(*server),
              (std::vector<std::string>{rcptOf("ann@example.org"), rcptOf("carl@example.org"),
                                        rcptOf("dora@example.org"), rcptOf("me@example.org")}));
}

// The program ends in the middle of a job that had set Bob aside: the
// resumed job counts him with its own refusals and saves him too.
TEST_P(RefusalRetryTest, RecipientsSetAsideSurviveAnInterruptedJob) {
    settings.values[setting::Send::SkipRefused] = "1";
    auto server = serverFailingBob({rcptReply("550 5.1.1 no such user")});
    state.onUpdate = [this](int step) {
        if (step == 2) click("Pause");
    };
    EXPECT_EQ(sendExpectingError(), "");
    EXPECT_EQ(formMessage(), "Paused!");
    job.reset();  // the program ends here, the journal stays

    prompts.buttons = {Button::Yes};
    const auto journal = sending::resumeInterruptedMailing(prompts);
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->remaining, (std::vector<std::string>{kCarl, kDora}));
    newJob();
    state.onUpdate = nullptr;
    recipients.entries = journal->remaining;
    job->carryRefused(journal->refused);
    EXPECT_EQ(sendExpectingError(), "");
    EXPECT_TRUE(recipients.entries.empty());
    EXPECT_EQ(dir.read("Quillcast-refused.qcr"), "Bob <bob@example.org>\r\n");
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].text,
              "1 recipients were refused by the server. They are saved in Quillcast-refused.qcr.");
}

// What is not about the one recipient still halts on it, set aside or not.
TEST_P(RefusalRetryTest, FailuresOfTheSessionHaltAsBefore) {
    struct Case {
        const char* name;
        std::vector<test::SmtpStep> bob;
        const char* skipRefused;
    };
    const Case cases[] = {
        {"550 to MAIL FROM", mailReply("550 5.7.1 sender refused"), "1"},
        {"421 in the middle of the job",
         failingAt(6, {test::reply("421 4.3.2 closing down"), test::closeConnection()}), "1"},
        {"550 to RCPT with the setting off", rcptReply("550 5.1.1 no such user"), "0"},
        // The account's daily quota (Gmail's reply after the data) is no
        // refusal of Bob, nor of everybody after him.
        {"the account's quota after the data",
         failingAt(10, {test::reply("550 5.4.5 Daily user sending quota exceeded.")}), "1"},
        {"a policy refusal to RCPT", rcptReply("550 5.7.1 Daily limit reached"), "1"},
        {"a refusal that names nobody", dataReply("554 Transaction failed"), "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newJob();
        settings.values[setting::Send::SkipRefused] = c.skipRefused;
        auto server = serverFailingBob({c.bob});
        EXPECT_NE(sendExpectingError(), "");
        EXPECT_EQ(recipients.entries, (std::vector<std::string>{kBob, kCarl, kDora}));
        EXPECT_THAT(log(), ::testing::Not(HasSubstr("Refused:")));
        EXPECT_TRUE(journalLeft()) << "a halted job may still be continued";
        click("Stop");
        EXPECT_FALSE(journalLeft());
        EXPECT_FALSE(std::filesystem::exists(dir.file("Quillcast-refused.qcr")));
        EXPECT_TRUE(prompts.messages().empty());
        job.reset();
    }
}

TEST_P(RefusalRetryTest, ATemporaryFailureIsTriedAgainAfterOneThenTwoMinutes) {
    settings.values[setting::Send::RetryMinutes] = "3";
    for (const auto& failing :
         // The server gone before its reply to DATA; once the end of the data
         // has gone, it may have delivered, and the mail is never retried by itself.
         {dataReply("451 4.3.0 try later"), failingAt(8, {test::closeConnection()})}) {
        newJob();
        auto server = serverFailingBob({failing, failing});
        EXPECT_EQ(sendExpectingError(), "");
        EXPECT_EQ(waits, (std::vector<int>{60, 120}));
        ASSERT_EQ(waitingTexts.size(), 2u);
        EXPECT_THAT(waitingTexts[0], ::testing::StartsWith("Waiting to retry: "));
        EXPECT_EQ(log(), logFor({kAnn, kBob, kCarl, kDora, "me@example.org"}));
        EXPECT_TRUE(recipients.entries.empty());
        job.reset();
        EXPECT_EQ(deliveredTo(*server).size(), 5u);
    }
    // A mail over a connection of its own reads the ended connection as an
    // empty reply; a kept session says what happened.
    EXPECT_EQ(waitingTexts[0],
              std::string("Waiting to retry: ") + (*GetParam() == '1' ? "The server closed the connection"
                                                                      : "'' is not a valid integer value"));
}

// Past the limit a failure halts; with refused recipients set aside, one
// about the recipient (a full mailbox) sets it aside, and one that says
// nothing of the recipient still halts.
TEST_P(RefusalRetryTest, PastTheLimitTheFailureHaltsOrSetsTheRecipientAside) {
    settings.values[setting::Send::RetryMinutes] = "3";
    const auto full = dataReply("452 4.2.2 mailbox full");
    const auto later = dataReply("451 4.3.0 try later");
    struct Case {
        const char* skipRefused;
        std::vector<test::SmtpStep> failing;
        const char* error;  // null: set aside
    };
    for (const Case& c :
         {Case{"0", full, "mailbox full"}, Case{"1", later, "try later"}, Case{"1", full, nullptr}}) {
        SCOPED_TRACE(c.error ? c.error : "set aside");
        newJob();
        settings.values[setting::Send::SkipRefused] = c.skipRefused;
        auto server = serverFailingBob({c.failing, c.failing, c.failing});
        if (c.error) {
            EXPECT_THAT(sendExpectingError(), HasSubstr(c.error));
            EXPECT_EQ(waits, (std::vector<int>{60, 120}));
            EXPECT_EQ(recipients.entries.front(), kBob);
            EXPECT_EQ(formMessage(), std::string("Sending: ") + kBob);
            click("Stop");
        } else {
            EXPECT_EQ(sendExpectingError(), "");
            EXPECT_EQ(waits, (std::vector<int>{60, 120}));
            EXPECT_THAT(log(), HasSubstr("Refused: Bob <bob@example.org> (452 4.2.2 mailbox full)\r\n"));
            EXPECT_EQ(dir.read("Quillcast-refused.qcr"), "Bob <bob@example.org>\r\n");
        }
        job.reset();
        server.reset();
    }
}

TEST_P(RefusalRetryTest, PauseDuringTheWaitKeepsTheMailAndContinueSendsIt) {
    settings.values[setting::Send::RetryMinutes] = "3";
    duringWait = [this](int) { click("Pause"); };
    auto server = serverFailingBob({dataReply("451 4.3.0 try later")});
    EXPECT_EQ(sendExpectingError(), "");
    EXPECT_EQ(waits, (std::vector<int>{60})) << "the wait ended with the Pause, and no retry followed";
    EXPECT_EQ(formMessage(), "Paused!");
    EXPECT_EQ(recipients.entries, (std::vector<std::string>{kBob, kCarl, kDora}));
    EXPECT_EQ(server->connectionsAccepted(), 2);
    EXPECT_TRUE(journalLeft());

    duringWait = nullptr;
    click("Pause");
    EXPECT_TRUE(recipients.entries.empty());
    EXPECT_EQ(log(), logFor({kAnn, kBob, kCarl, kDora, "me@example.org"}));
    EXPECT_FALSE(journalLeft());
}

TEST_P(RefusalRetryTest, StopDuringTheWaitEndsTheJobAtOnce) {
    settings.values[setting::Send::RetryMinutes] = "3";
    duringWait = [this](int) { click("Stop"); };
    auto server = serverFailingBob({dataReply("451 4.3.0 try later")});
    EXPECT_EQ(sendExpectingError(), "");
    EXPECT_EQ(waits, (std::vector<int>{60}));
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_FALSE(job->sendForm().isVisible());
    EXPECT_EQ(recipients.entries, (std::vector<std::string>{kBob, kCarl, kDora}));
    EXPECT_FALSE(journalLeft());
    EXPECT_EQ(server->connectionsAccepted(), 2);
}

// A reply about the account's limits waits and tries again when the settings
// say so, longer each time in a row; a Stop during the wait ends the job.
class LimitReplyTest : public RefusalRetryTest {
protected:
    std::int64_t wallMs = 1798963200000;  // 08:00 UTC
    std::vector<std::int64_t> wallWaits;

    void SetUp() override {
        qputenv("TZ", "UTC");
        RefusalRetryTest::SetUp();
        settings.values[setting::Send::ContinueAfterLimitMinutes] = "30";
        withWallClock();
    }
    void withWallClock() {
        job->setWallClock([this] { return wallMs; },
                          [this](std::int64_t untilMs, const std::function<bool()>& goOn) {
                              wallWaits.push_back((untilMs - wallMs) / 60000);
                              waitingTexts.push_back(formMessage());
                              if (duringWait) duringWait(static_cast<int>(wallWaits.size()));
                              if (goOn()) wallMs = untilMs;
                          });
    }
};

TEST_P(LimitReplyTest, TheJobContinuesAfterTheWaitAndDoublesItForTheNextReplyInARow) {
    const auto quota = failingAt(10, {test::reply("550 5.4.5 Daily user sending quota exceeded.")});
    auto server = serverFailingBob({quota, quota});
    EXPECT_EQ(sendExpectingError(), "");
    EXPECT_EQ(wallWaits, (std::vector<std::int64_t>{30, 60}));
    ASSERT_EQ(waitingTexts.size(), 2u);
    EXPECT_EQ(
        waitingTexts[0],
        "Waiting after a limit reply (550 5.4.5 Daily user sending quota exceeded.): the next try is at "
        "08:30.");
    EXPECT_THAT(waitingTexts[1], HasSubstr("the next try is at 09:30."));
    EXPECT_EQ(log(), logFor({kAnn, kBob, kCarl, kDora, "me@example.org"}));
    EXPECT_TRUE(recipients.entries.empty());
}

TEST_P(LimitReplyTest, OtherRefusalsHaltAndAStopEndsTheWait) {
    auto refusing = serverFailingBob({dataReply("554 Transaction failed")});
    EXPECT_THAT(sendExpectingError(), HasSubstr("Transaction failed"));
    EXPECT_TRUE(wallWaits.empty());
    click("Stop");
    refusing.reset();

    newJob();
    withWallClock();
    duringWait = [this](int) { click("Stop"); };
    auto server = serverFailingBob({mailReply("421 4.7.0 Try again later, closing connection.")});
    EXPECT_EQ(sendExpectingError(), "");
    EXPECT_EQ(wallWaits.size(), 1u) << "the wait ended with the Stop";
    EXPECT_FALSE(job->sendForm().isVisible());
    EXPECT_EQ(recipients.entries, (std::vector<std::string>{kBob, kCarl, kDora}));
    EXPECT_FALSE(journalLeft());
}

INSTANTIATE_TEST_SUITE_P(Connections, LimitReplyTest, ::testing::Values("0", "1"), [](const auto& info) {
    return std::string(*info.param == '1' ? "KeptSession" : "ConnectionPerMail");
});

// The window's own wait (a minute, here) ends on a click of Pause: the click
// is made while Bob's mail is on its way and handled in the wait.
TEST_P(RefusalRetryTest, TheWindowsWaitEndsOnPause) {
    freshJob();  // with the window's own clock and wait
    recipients.entries.push_back(kDora);
    settings.values[setting::Send::RetryMinutes] = "1";
    state.onUpdate = [this](int step) {
        if (step != 1) return;
        recipients.onEntry = [this] {
            recipients.onEntry = nullptr;
            auto* pause = job->sendForm().findChild<QAbstractButton*>("Pause");
            QMetaObject::invokeMethod(pause, "click", Qt::QueuedConnection);
        };
    };
    auto server = serverFailingBob({dataReply("451 4.3.0 try later")});
    EXPECT_EQ(sendExpectingError(), "");
    EXPECT_EQ(formMessage(), "Paused!");
    EXPECT_EQ(recipients.entries.front(), kBob);
    EXPECT_EQ(server->connectionsAccepted(), 2) << "no retry: the wait did not run out";
}

INSTANTIATE_TEST_SUITE_P(Connections, RefusalRetryTest, ::testing::Values("0", "1"), [](const auto& info) {
    return std::string(*info.param == '1' ? "Kept" : "OnePerMail");
});

}  // namespace
}  // namespace qc::robustness
