#pragma once
// What a failed mail means for the job: halt, wait and try the same mail
// again, or set the recipient aside and go on. Pure decisions over the reply
// code and the step of the dialogue it answered.
#include <exception>
#include <optional>
#include <string>

namespace qc::transport {
class T_TcpIp;
}

namespace qc::sending {

struct MailFailure {
    int replyCode = 0;    // 0: no reply stood behind the failure
    std::string command;  // the command the reply answered ("RCPT", "." ...)
    bool connectionLost = false;
    std::string reply;  // as the log and the progress window show it
};

// The failure an error raised by one mail stands for; the connection tells
// whether the server went away before its reply.
MailFailure describeFailure(const std::exception& error, const transport::T_TcpIp& connection);

// A reply in 400 to 499, or the server gone in the middle of the mail.
bool isTemporary(const MailFailure& failure);
// A refusal of this recipient alone: a reply to RCPT TO, or to DATA or the
// end of the data (a mail has one recipient). 421 closes the whole session
// and says nothing of the recipient.
bool concernsRecipient(const MailFailure& failure);

enum class FailureAction { Halt, Retry, SetAside };

// retryLeft: a temporary failure may still be tried again within the limit.
FailureAction decideFailure(const MailFailure& failure, bool skipRefused, bool retryLeft);

// The wait in seconds before retry number `retriesDone` + 1 (1, 2, 4 ...
// minutes), while all the waits together stay within the limit; nothing
// once they would not.
std::optional<int> retryWait(long limitMinutes, int retriesDone);

}  // namespace qc::sending
