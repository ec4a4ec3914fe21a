/*
 * Checks the helpers behind the progress window's texts and bar: seconds become a text, elapsed
 * time becomes an estimate, and a count becomes a text or a position on the bar's scale of 1000.
 */
#include "sending/send_progress.h"

#include <gtest/gtest.h>

namespace qc::sending {
namespace {

TEST(FormatDuration, HoursMinutesSecondsWithoutLeadingZeros) {
    // Hours run on past a day: 90061 = 25 * 3600 + 60 + 1.
    const std::pair<int, const char*> cases[] = {
        {0, "0:0:0"},      {59, "0:0:59"},  {60, "0:1:0"},   {75, "0:1:15"},
        {3599, "0:59:59"}, {3600, "1:0:0"}, {3725, "1:2:5"}, {90061, "25:1:1"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatDuration(seconds), text) << seconds;
}

TEST(Estimate, ScalesElapsedToAllStepsRoundingHalvesUp) {
    struct Case {
        int elapsed, total, sent, estimate;
    };
    // The result is elapsed * total / (sent + 1), where sent counts the steps before the current
    // one: 5 * 5 / 2 = 12.5 gives 13.
    const Case cases[] = {
        {10, 4, 1, 20},  // after the second of four steps
        {5, 5, 1, 13},   // 12.5 rounds up
        {7, 3, 1, 11},   // 10.5 rounds up
        {4, 3, 2, 4},    // the last step: the elapsed time
        {10, 6, 2, 20},  // exact
        {1, 3, 1, 2},    // 1.5
        {2, 7, 2, 5},    // 4.67
        {0, 100, 9, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(estimatedTotal(c.elapsed, c.total, c.sent), c.estimate)
            << c.elapsed << " " << c.total << " " << c.sent;
}

TEST(ProgressTexts, CountsTimesAndBar) {
    EXPECT_EQ(countText(0, 4), "0 of 4 messages send, 4 messages remaining.");
    EXPECT_EQ(countText(1, 4), "1 of 4 messages send, 3 messages remaining.");
    EXPECT_EQ(countText(4, 4), "4 of 4 messages send, 0 messages remaining.");
    EXPECT_EQ(timeText(10, 20, 10), "0:0:10 of 0:0:20 elapsed, 0:0:10 remaining.");
    const std::pair<int, int> bars[] = {{0, 0}, {1, 250}, {2, 500}, {3, 750}};
    for (const auto& [sent, bar] : bars) EXPECT_EQ(barPosition(sent, 4), bar);
    EXPECT_EQ(barPosition(1, 3), 333);  // rounds towards zero
    // 32677 * 1000 / 32678 is 999.97, cut to 999, so the bar does not look full one step early.
    EXPECT_EQ(barPosition(32677, 32678), 999);
}

}  // namespace
}  // namespace qc::sending
