// The daily cap counts the recipients of the last 24 hours over jobs and
// runs of the program, and says when the next mail may go.
#include "sending/daily_cap.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qc::sending {
namespace {

constexpr std::int64_t kHour = 60LL * 60 * 1000;
constexpr std::int64_t kMorning = 1798963200000;  // 2027-01-03 08:00 UTC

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
