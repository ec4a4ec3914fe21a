#pragma once
// At most a given number of mails a minute, as providers cap an account: the
// starts of two mails lie at least a minute divided by that number apart.
#include <cstdint>
#include <optional>

namespace qc::sending {

class RateLimit {
public:
    // perMinute 0 or less: no limit.
    explicit RateLimit(long perMinute = 0);

    bool active() const { return intervalMs_ > 0; }
    // When the next mail may start (milliseconds of the job's clock); nothing
    // when it may start at once.
    std::optional<std::int64_t> waitUntil(std::int64_t nowMs) const;
    void started(std::int64_t nowMs) { lastStart_ = nowMs; }
    // Whole seconds, rounded up, that mails more mails take at the least.
    std::int32_t secondsFor(std::int32_t mails) const;

private:
    std::int64_t intervalMs_ = 0;
    std::optional<std::int64_t> lastStart_;
};

}  // namespace qc::sending
