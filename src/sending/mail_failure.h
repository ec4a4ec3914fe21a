#pragma once
// What a failed mail means for the job: halt, wait and try the same mail
// again, or set the recipient aside and go on. Pure decisions over the reply
// code and the step of the dialogue it answered.
#include <exception>
#include <optional>
#include <string>

#include "sending/reply_concern.h"

namespace qc::transport {
class T_TcpIp;
}

namespace qc::sending {

struct MailFailure {
    int replyCode = 0;    // 0: no reply stood behind the failure
    std::string command;  // the command the reply answered ("RCPT", "." ...)
    bool connectionLost = false;
    std::string reply;  // as the log and the progress window show it
    // Whom the server's refusal is about; a later step may tell a halt over
    // the account's limits from others by it.
    ReplyConcern concern = ReplyConcern::Unknown;
};

// The failure an error raised by one mail stands for; the connection tells
// whether the server went away before its reply.
MailFailure describeFailure(const std::exception& error, const transport::T_TcpIp& connection);

// A reply in 400 to 499, or the server gone in the middle of the mail.
bool isTemporary(const MailFailure& failure);

enum class FailureAction { Halt, Retry, SetAside };

// retryLeft: a temporary failure may still be tried again within the limit.
// Only a refusal about the recipient sets the recipient aside.
FailureAction decideFailure(const MailFailure& failure, bool skipRefused, bool retryLeft);

// The wait in seconds before retry number `retriesDone` + 1 (1, 2, 4 ...
// minutes), while all the waits together stay within the limit; nothing
// once they would not.
std::optional<int> retryWait(long limitMinutes, int retriesDone);

// The wait in minutes before the next try after `inARow` limit replies in a
// row (1 for the first) about the account: the setting's minutes, doubled
// with each further reply, up to a day; nothing when the setting is 0 (the
// job halts and waits for the person).
std::optional<long> limitWaitMinutes(long settingMinutes, int inARow);

}  // namespace qc::sending
