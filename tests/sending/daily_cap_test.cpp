// The daily cap counts the recipients of the last 24 hours over jobs and
// runs of the program, and says when the next mail may go; a job waits for
// it on a fake wall clock, with its reason, its time and Pause and Stop at once.
#include "sending/daily_cap.h"

#include <gtest/gtest.h>

#include "sending/wall_clock_job_fixture.h"
#include "support/temp_dir.h"

namespace qc::sending {
namespace {

using test::kHour;
using test::kMorning;

TEST(DailyCap, CountsTheLastDayAcrossJobsAndRuns) {
    qc::test::TempDir dir;
    const std::string path = dir.file("Quillcast.qch");
    {
        DailyCap cap(path);
        cap.load(kMorning);
        cap.setPerDay(3);
        EXPECT_FALSE(cap.waitUntil(kMorning, 1));
        cap.sent(kMorning, 1);
        cap.sent(kMorning + 1 * kHour, 1);
        EXPECT_FALSE(cap.waitUntil(kMorning + 2 * kHour, 1));
        // A mail with a copy counts both.
        EXPECT_EQ(cap.waitUntil(kMorning + 2 * kHour, 2), kMorning + 24 * kHour);
        cap.sent(kMorning + 2 * kHour, 1);
        // The fourth waits until the first is a day old.
        EXPECT_EQ(cap.waitUntil(kMorning + 3 * kHour, 1), kMorning + 24 * kHour);
    }
    // Started again, the program reads the same day back.
    DailyCap again(path);
    again.load(kMorning + 5 * kHour);
    again.setPerDay(3);
    EXPECT_EQ(again.countInDay(kMorning + 5 * kHour), 3);
    EXPECT_EQ(again.waitUntil(kMorning + 5 * kHour, 1), kMorning + 24 * kHour);
    EXPECT_FALSE(again.waitUntil(kMorning + 24 * kHour, 1));
    EXPECT_EQ(again.waitUntil(kMorning + 24 * kHour, 2), kMorning + 25 * kHour);
    EXPECT_EQ(again.countInDay(kMorning + 25 * kHour + 1), 1);
    // No cap: nothing waits.
    again.setPerDay(0);
    EXPECT_FALSE(again.waitUntil(kMorning + 5 * kHour, 100));
}

TEST(DailyCap, AMailLargerThanTheCapGoesIntoAnEmptyDay) {
    DailyCap cap("");
    cap.setPerDay(2);
    EXPECT_FALSE(cap.waitUntil(kMorning, 5));
    cap.sent(kMorning, 5);
    EXPECT_EQ(cap.waitUntil(kMorning + kHour, 1), kMorning + 24 * kHour);
}

TEST(DailyCap, ReadsTheWholeLinesOfItsFileAndLetsTheOldOnesGo) {
    qc::test::TempDir dir;
    std::string text;
    // Lines older than a day, garbled ones and a torn last line are passed over.
    for (int i = 0; i < 40; ++i) text += std::to_string(kMorning - 30 * kHour + i) + " 1\n";
    text += std::to_string(kMorning - kHour) + " 2\n";
    text += "garbled\n12x 3\n" + std::to_string(kMorning) + " -1\n" + std::to_string(kMorning) + " 0\n";
    text += std::to_string(kMorning - 2 * kHour) + " 1\n";  // out of order
    text += std::to_string(kMorning) + " 7";                // torn: no line break
    dir.write("Quillcast.qch", text);
    DailyCap cap(dir.file("Quillcast.qch"));
    cap.load(kMorning);
    EXPECT_EQ(cap.countInDay(kMorning), 3);
    cap.setPerDay(3);
    EXPECT_EQ(cap.waitUntil(kMorning, 1), kMorning - 2 * kHour + 24 * kHour);
    // The file of mostly old lines was written anew with the day's alone.
    EXPECT_EQ(dir.read("Quillcast.qch"),
              std::to_string(kMorning - 2 * kHour) + " 1\n" + std::to_string(kMorning - kHour) + " 2\n");
    cap.sent(kMorning + 1, 1);
    DailyCap again(dir.file("Quillcast.qch"));
    again.load(kMorning + 2);
    EXPECT_EQ(again.countInDay(kMorning + 2), 4);
}

}  // namespace
}  // namespace qc::sending

namespace qc::sending::test {
namespace {

class DailyCapJobTest : public WallClockJobTest {
protected:
    void SetUp() override {
        WallClockJobTest::SetUp();
        settings.values[setting::Send::MaxPerDay] = "3";
    }
};

TEST_F(DailyCapJobTest, TheMailPastTheCapWaitsADayWithItsReasonAndTime) {
    job->rExecuteClick();
    EXPECT_EQ(form().message(), "Completed!");
    EXPECT_EQ(waits, std::vector<std::int64_t>{kMorning + DailyCap::kDayMs}) << "the backup copy waits";
    // The count of the step and the wait still to go in the estimate.
    EXPECT_EQ(shown, (std::vector<std::string>{"Waiting for the daily limit: the next mail goes at 08:00.",
                                               "0:0:0 of 24:0:0 elapsed, 24:0:0 remaining."}));
    EXPECT_EQ(server->mails().size(), 4u);
    EXPECT_EQ(historyCounts(), (std::vector<std::string>{"1", "1", "1", "1"}));
}

TEST_F(DailyCapJobTest, TheMailsOfAnEarlierRunCountUntilTheyAreADayOld) {
    dir.write(kHistoryName, std::to_string(kMorning - 23 * kHour) + " 2\n" +
                                std::to_string(kMorning - 25 * kHour) + " 5\n");
    job->rExecuteClick();
    EXPECT_EQ(form().message(), "Completed!");
    // Ann fills the day; Bob waits an hour for the mail of 23 hours ago, the
    // backup copy for Ann's.
    EXPECT_EQ(waits, (std::vector<std::int64_t>{kMorning + kHour, kMorning + DailyCap::kDayMs}));
    EXPECT_EQ(shown[0], "Waiting for the daily limit: the next mail goes at 09:00.");
    EXPECT_EQ(server->mails().size(), 4u);
}

TEST_F(DailyCapJobTest, PauseAndStopEndTheWaitAtOnce) {
    settings.values[setting::Send::MaxPerDay] = "1";
    duringWait = [this] { form().PauseClick(); };
    job->rExecuteClick();
    EXPECT_EQ(form().message(), "Paused!");
    EXPECT_EQ(server->mails().size(), 1u);
    EXPECT_EQ(recipients.count(), 2);

    duringWait = [this] { form().StopClick(); };
    form().PauseClick();
    EXPECT_EQ(waits.size(), 2u) << "Continue waits again";
    EXPECT_FALSE(form().isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(server->mails().size(), 1u);
    EXPECT_EQ(recipients.count(), 2);
    EXPECT_FALSE(job->jobInProgress());
}

TEST_F(DailyCapJobTest, ASimulationNeitherWaitsNorCounts) {
    settings.values[setting::Send::Simulate] = "1";
    settings.values[setting::Send::MaxPerDay] = "1";
    job->rExecuteClick();
    EXPECT_EQ(form().message(), "Completed!");
    EXPECT_TRUE(waits.empty());
    EXPECT_TRUE(historyCounts().empty());
}

}  // namespace
}  // namespace qc::sending::test
