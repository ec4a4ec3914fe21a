#pragma once
// The arithmetic and texts of the send progress window: counts, durations,
// the estimated total time of a job and the bar position.
#include <cstdint>
#include <string>

namespace qc::sending {

// Hours, minutes and seconds without leading zeros: 3725 gives "1:2:5".
std::string FormatDuration(std::int32_t seconds);

// The whole job's time estimated after step sent+1 of total took elapsed
// seconds, rounded to the nearest second with halves upward.
std::int32_t estimatedTotal(std::int32_t elapsed, std::int32_t total, std::int32_t sent);

// "D of T messages send, R messages remaining." with R = total - done.
std::string countText(std::int32_t done, std::int32_t total);

// "E of X elapsed, R remaining.", each as FormatDuration.
std::string timeText(std::int32_t elapsed, std::int32_t estimated, std::int32_t remaining);

// The local time of day of a wall-clock time (milliseconds since 1970) as a
// wait names it: "08:14".
std::string clockTime(std::int64_t wallMs);

// The start of a mailing set for later as its wait names it: the time of day
// within the next day ("08:00"), else with its date ("2027-01-06 08:00").
std::string startTimeText(std::int64_t wallMs, std::int64_t nowMs);

// The bar (0 to 1000) while step sent+1 of total is shown: the steps before it.
int barPosition(std::int32_t sent, std::int32_t total);

}  // namespace qc::sending
