// What a failed mail means for the job, by the reply and the step it answered.
#include "sending/mail_failure.h"

#include <gtest/gtest.h>

#include "transport/tcpip.h"

namespace qc::sending {
namespace {

using enum FailureAction;

// The three actions belong to the calls decideFailure(failure, false, false), (true, false) and
// (true, true), in this order.
struct FailureCase {
    const char* name;
    MailFailure failure;
    FailureAction skipOffNoRetry, skipOnNoRetry, skipOnRetryLeft;
};

const FailureCase kCases[] = {
    {"recipient refused", {550, "RCPT", false, "", ReplyConcern::Recipient}, Halt, SetAside, SetAside},
    {"recipient's mail refused", {552, ".", false, "", ReplyConcern::Recipient}, Halt, SetAside, SetAside},
    {"account over its quota", {550, ".", false, "", ReplyConcern::Account}, Halt, Halt, Halt},
    {"refusal that cannot be told", {554, "DATA", false, "", ReplyConcern::Unknown}, Halt, Halt, Halt},
    {"550 to MAIL FROM", {550, "MAIL", false, ""}, Halt, Halt, Halt},
    {"recipient refused for now", {450, "RCPT", false, "", ReplyConcern::Recipient}, Halt, SetAside, Retry},
    {"451 after the data", {451, ".", false, ""}, Halt, Halt, Retry},
    {"421 closes the session", {421, "RCPT", false, ""}, Halt, Halt, Retry},
    {"connection dropped", {0, "", true, ""}, Halt, Halt, Retry},
    {"server not reachable", {0, "", false, ""}, Halt, Halt, Halt},
};

TEST(MailFailure, DecidesByReplyAndStep) {
    for (const FailureCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decideFailure(c.failure, false, false), c.skipOffNoRetry);
        EXPECT_EQ(decideFailure(c.failure, true, false), c.skipOnNoRetry);
        EXPECT_EQ(decideFailure(c.failure, true, true), c.skipOnRetryLeft);
    }
}

TEST(MailFailure, DescribesTheTransportsErrors) {
    transport::T_SMTP smtp;
    const MailFailure refused =
        describeFailure(transport::EProtocolError("5.1.1 no such user", 550, "SMTP", "RCPT"), smtp);
    EXPECT_EQ(refused.replyCode, 550);
    EXPECT_EQ(refused.command, "RCPT");
    EXPECT_EQ(refused.reply, "550 5.1.1 no such user");
    EXPECT_EQ(refused.concern, ReplyConcern::Recipient);
    const MailFailure timeout = describeFailure(transport::ETcpIpError("Connecting timed out"), smtp);
    EXPECT_EQ(timeout.replyCode, 0);
    EXPECT_FALSE(timeout.connectionLost) << "never connected";
    EXPECT_EQ(timeout.reply, "Connecting timed out");
}

// Waits of 1, 2, 4 ... minutes while all of them together stay within the limit.
TEST(MailFailure, RetryWaitsDoubleWithinTheLimit) {
    struct Case {
        long limit;
        std::vector<int> waits;
    };
    // The limit is in minutes, the waits in seconds. With a limit of 10, 1 + 2 + 4 = 7 minutes
    // fit, but another 8 would make 15; a limit of exactly 15 therefore gains the fourth wait.
    for (const Case& c : {Case{0, {}}, Case{1, {60}}, Case{2, {60}}, Case{3, {60, 120}},
                          Case{10, {60, 120, 240}}, Case{15, {60, 120, 240, 480}}, Case{-5, {}}}) {
        std::vector<int> waits;
        for (int retries = 0; auto wait = retryWait(c.limit, retries); ++retries) waits.push_back(*wait);
        EXPECT_EQ(waits, c.waits) << c.limit;
    }
    // After 9 retries the next wait brings the sum to 1023 minutes, within 1440; one more would
    // make it 2047.
    EXPECT_TRUE(retryWait(1440, 9));
    EXPECT_FALSE(retryWait(1440, 10));
}

TEST(MailFailure, LimitRepliesInARowDoubleTheWaitUpToADay) {
    EXPECT_FALSE(limitWaitMinutes(0, 1)) << "0 halts for the person";
    const struct {
        long setting;
        std::vector<long> waits;  // after 1, 2, 3 ... replies in a row
    } cases[] = {{30, {30, 60, 120, 240, 480, 960, 1440, 1440}}, {1000, {1000, 1440, 1440}}, {5000, {1440}}};
    for (const auto& c : cases)
        for (std::size_t i = 0; i < c.waits.size(); ++i)
            EXPECT_EQ(limitWaitMinutes(c.setting, static_cast<int>(i) + 1), c.waits[i])
                << c.setting << " " << i;
}

}  // namespace
}  // namespace qc::sending
