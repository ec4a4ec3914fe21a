// A mailing set for later: asked for through "Send at…", it waits with its
// time shown until then, answers Pause and Stop at once, and its start is in
// the journal, so that a program started again before it keeps waiting.
#include <gtest/gtest.h>

#include "sending/message_digest.h"
#include "sending/resume.h"
#include "sending/wall_clock_job_fixture.h"

namespace qc::sending::test {
namespace {

class SendLaterTest : public WallClockJobTest {
protected:
    std::optional<ResumedMailing> restartedAt(std::int64_t nowMs) {
        return resumeInterruptedMailing(prompts, messageDigest(message), kJournalName, nowMs);
    }
};

TEST_F(SendLaterTest, SendAtAsksForATimeAndTheMailingStartsThen) {
    wall = kMorning - 20 * 60 * 1000;  // 07:40
    prompts.dateTimes.push_back(kMorning + kHour);
    job->rSendAtClick();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, "dateTime");
    EXPECT_EQ(prompts.asked[0].text, "The mailing starts at this date and time: " + std::to_string(kMorning))
        << "the next full hour is proposed";
    EXPECT_EQ(waits, std::vector<std::int64_t>{kMorning + kHour});
    EXPECT_EQ(shown, (std::vector<std::string>{"Waiting: the mailing starts at 09:00.",
                                               "0:0:0 of 1:20:0 elapsed, 1:20:0 remaining."}));
    EXPECT_EQ(form().message(), "Completed!");
    EXPECT_EQ(server->mails().size(), 4u);
    // Cancelled, nothing starts.
    recipients.entries = {"dora@example.org"};
    job->rSendAtClick();
    EXPECT_EQ(server->mails().size(), 4u);
    EXPECT_EQ(recipients.count(), 1);
}

TEST_F(SendLaterTest, PauseAndStopEndTheWaitAndATimePastStartsAtOnce) {
    duringWait = [this] { form().PauseClick(); };
    job->sendAt(kMorning + kHour);
    EXPECT_EQ(form().message(), "Paused!");
    EXPECT_TRUE(server->mails().empty());
    duringWait = [this] { form().StopClick(); };
    form().PauseClick();
    EXPECT_EQ(waits.size(), 2u) << "Continue waits for the time again";
    EXPECT_FALSE(form().isVisible());
    EXPECT_TRUE(server->mails().empty());
    EXPECT_EQ(recipients.count(), 3);

    duringWait = nullptr;
    job->sendAt(kMorning - kHour);
    EXPECT_EQ(waits.size(), 2u);
    EXPECT_EQ(server->mails().size(), 4u);
}

TEST_F(SendLaterTest, AProgramStartedAgainBeforeTheTimeKeepsWaiting) {
    // The program ends during the wait, its journal left as a kill leaves it.
    duringWait = [this] { job->StopSending(true); };
    job->sendAt(kMorning + kHour);
    job.reset();

    prompts.buttons.push_back(Button::Yes);
    const std::optional<ResumedMailing> resumed = restartedAt(kMorning + kHour / 2);
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].text, "A mailing is set to start at 09:00. Keep waiting?");
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->startAt, kMorning + kHour);
    EXPECT_EQ(resumed->remaining, recipients.entries);

    // The next program waits for the same time and then sends.
    duringWait = nullptr;
    newJob();
    job->carryMailing(*resumed);
    job->sendAt(resumed->startAt);
    EXPECT_EQ(waits.back(), kMorning + kHour);
    EXPECT_EQ(form().message(), "Completed!");
}

TEST_F(SendLaterTest, AfterTheTimeARestartAsksTheQuestionOfAnInterruptedMailing) {
    duringWait = [this] { job->StopSending(true); };
    job->sendAt(kMorning + kHour);
    job.reset();
    prompts.buttons.push_back(Button::Yes);
    const std::optional<ResumedMailing> resumed = restartedAt(kMorning + 2 * kHour);
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].text,
              "A mailing was interrupted: 0 of 3 mails were sent. Put the 3 remaining recipients into the "
              "recipient list?");
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->startAt, 0);
}

}  // namespace
}  // namespace qc::sending::test
