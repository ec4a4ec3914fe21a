#include "sending/rate_limit.h"

#include <algorithm>

namespace qc::sending {

RateLimit::RateLimit(long perMinute) {
    setPerMinute(perMinute);
}

void RateLimit::setPerMinute(long perMinute) {
    perMinute_ = std::max(perMinute, 0L);
    // Rounded up, so that no minute ever holds one mail more than allowed.
    intervalMs_ = perMinute_ > 0 ? (kMinuteMs + perMinute_ - 1) / perMinute_ : 0;
}

std::optional<std::int64_t> RateLimit::waitUntil(std::int64_t nowMs) const {
    if (!active() || starts_.empty()) return std::nullopt;
    std::int64_t until = starts_.back() + intervalMs_;
    // With a full minute behind it, the next mail waits until the earliest of
    // the last perMinute starts is a minute old.
    const auto recent = std::count_if(starts_.begin(), starts_.end(),
                                      [&](std::int64_t start) { return start > nowMs - kMinuteMs; });
    if (recent >= perMinute_)
        until = std::max(until, starts_[starts_.size() - static_cast<std::size_t>(perMinute_)] + kMinuteMs);
    if (nowMs >= until) return std::nullopt;
    return until;
}

void RateLimit::started(std::int64_t nowMs) {
    starts_.push_back(nowMs);
    while (starts_.front() <= nowMs - kMinuteMs) starts_.pop_front();
}

std::int32_t RateLimit::secondsFor(std::int32_t mails) const {
    if (!active() || mails <= 0) return 0;
    return static_cast<std::int32_t>((mails * intervalMs_ + 999) / 1000);
}

}  // namespace qc::sending
