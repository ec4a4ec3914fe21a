#pragma once
// At most a given number of mails a minute, as providers cap an account: the
// starts of two mails lie at least a minute divided by that number apart, and
// no minute holds more starts than the number, counting the mails of earlier
// jobs of the run (a Stop and a new Send, or a limit lowered between them).
#include <cstdint>
#include <deque>
#include <optional>

namespace qc::sending {

class RateLimit {
public:
    // perMinute 0 or less: no limit.
    explicit RateLimit(long perMinute = 0);

    // The limit for the mails from now on; the mails already started still count.
    void setPerMinute(long perMinute);
    bool active() const { return intervalMs_ > 0; }
    // When the next mail may start (milliseconds of the job's clock); nothing
    // when it may start at once.
    std::optional<std::int64_t> waitUntil(std::int64_t nowMs) const;
    void started(std::int64_t nowMs);
    // Whole seconds, rounded up, that mails more mails take at the least.
    std::int32_t secondsFor(std::int32_t mails) const;

private:
    static constexpr std::int64_t kMinuteMs = 60000;
    long perMinute_ = 0;
    std::int64_t intervalMs_ = 0;
    // The starts of the last minute, the earliest first.
    std::deque<std::int64_t> starts_;
};

}  // namespace qc::sending
