#include "sending/mail_failure.h"

#include <algorithm>

#include "transport/tcpip.h"

namespace qc::sending {

MailFailure describeFailure(const std::exception& error, const transport::T_TcpIp& connection) {
    MailFailure failure;
    if (const auto* protocol = dynamic_cast<const transport::EProtocolError*>(&error)) {
        failure.replyCode = protocol->ReplyCode;
        failure.command = protocol->Command;
        failure.reply = std::to_string(protocol->ReplyCode) + " " + protocol->what();
        failure.concern = replyConcern(protocol->Command, protocol->ReplyCode, protocol->what());
        return failure;
    }
    failure.reply = error.what();
    // A reply that never came because the stream ended is a dropped
    // connection (also when the session was closed since).
    failure.connectionLost =
        dynamic_cast<const transport::EConnectionClosed*>(&error) ||
        (dynamic_cast<const transport::EConvertError*>(&error) && connection.EndOfStream());
    return failure;
}

bool isTemporary(const MailFailure& failure) {
    return failure.connectionLost || (failure.replyCode >= 400 && failure.replyCode < 500);
}

FailureAction decideFailure(const MailFailure& failure, bool skipRefused, bool retryLeft) {
    if (isTemporary(failure) && retryLeft) return FailureAction::Retry;
    if (skipRefused && failure.concern == ReplyConcern::Recipient) return FailureAction::SetAside;
    return FailureAction::Halt;
}

std::optional<int> retryWait(long limitMinutes, int retriesDone) {
    // The upper bound also keeps the shifts below in range.
    if (retriesDone < 0 || retriesDone > 20) return std::nullopt;
    const long minutes = 1L << retriesDone;
    // With a limit of 10, waits of 1, 2 and 4 add up to 7 and pass; a fourth would make 15.
    const long total = (1L << (retriesDone + 1)) - 1;  // this wait and all before it
    if (total > limitMinutes) return std::nullopt;
    return static_cast<int>(minutes * 60);
}

std::optional<long> limitWaitMinutes(long settingMinutes, int inARow) {
    constexpr long kDayMinutes = 24 * 60;
    if (settingMinutes <= 0 || inARow < 1) return std::nullopt;
    long minutes = std::min(settingMinutes, kDayMinutes);
    for (int i = 1; i < inARow && minutes < kDayMinutes; ++i) minutes = std::min(2 * minutes, kDayMinutes);
    return minutes;
}

}  // namespace qc::sending
