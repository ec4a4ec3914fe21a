#include "sending/rate_limit.h"

namespace qc::sending {

// Rounded up, so that no minute ever holds one mail more than allowed.
RateLimit::RateLimit(long perMinute) : intervalMs_(perMinute > 0 ? (60000 + perMinute - 1) / perMinute : 0) {}

std::optional<std::int64_t> RateLimit::waitUntil(std::int64_t nowMs) const {
    if (!active() || !lastStart_ || nowMs >= *lastStart_ + intervalMs_) return std::nullopt;
    return *lastStart_ + intervalMs_;
}

std::int32_t RateLimit::secondsFor(std::int32_t mails) const {
    if (!active() || mails <= 0) return 0;
    return static_cast<std::int32_t>((mails * intervalMs_ + 999) / 1000);
}

}  // namespace qc::sending
