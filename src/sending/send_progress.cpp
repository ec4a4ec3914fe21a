/*
 * Turns the counters and times of a running send into the texts, the estimate and the bar value
 * that its window shows.
 */
#include "sending/send_progress.h"

#include <QDateTime>
#include <cmath>

#include "common/text.h"

namespace qc::sending {

std::string FormatDuration(std::int32_t seconds) {
    const std::int32_t hours = seconds / 3600;
    const std::int32_t minutes = (seconds - hours * 3600) / 60;
    return toDecimal(hours) + ":" + toDecimal(minutes) + ":" + toDecimal(seconds % 60);
}

// sent counts from 0, so the divisor is sent + 1 and the first step divides by 1, not 0. 10
// seconds at sent 4 of 100 give 10 * 100 / 5 = 200.
std::int32_t estimatedTotal(std::int32_t elapsed, std::int32_t total, std::int32_t sent) {
    const double estimate = static_cast<double>(elapsed) * total / (static_cast<double>(sent) + 1);
    return static_cast<std::int32_t>(std::floor(estimate + 0.5));
}

std::string countText(std::int32_t done, std::int32_t total) {
    return toDecimal(done) + " of " + toDecimal(total) + " messages send, " +
           toDecimal(static_cast<long long>(total) - done) + " messages remaining.";
}

std::string timeText(std::int32_t elapsed, std::int32_t estimated, std::int32_t remaining) {
    return FormatDuration(elapsed) + " of " + FormatDuration(estimated) + " elapsed, " +
           FormatDuration(remaining) + " remaining.";
}

int barPosition(std::int32_t sent, std::int32_t total) {
    if (total <= 0) return 0;
    // Multiplied in 64 bits, as sent * 1000 no longer fits 32 bits from 2,147,484 on. The division
    // truncates: 2 of 3 gives 666.
    return static_cast<int>(static_cast<long long>(sent) * 1000 / total);
}

std::string clockTime(std::int64_t wallMs) {
    return QDateTime::fromMSecsSinceEpoch(wallMs).toString("HH:mm").toStdString();
}

std::string startTimeText(std::int64_t wallMs, std::int64_t nowMs) {
    constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;
    // A time already past gives a negative difference and so the bare time of day; exactly 24
    // hours ahead gets the date.
    if (wallMs - nowMs < kDayMs) return clockTime(wallMs);
    return QDateTime::fromMSecsSinceEpoch(wallMs).toString("yyyy-MM-dd HH:mm").toStdString();
}

}  // namespace qc::sending
