#pragma once
// Whom a server's refusal is about, read from its enhanced status code (RFC
// 3463, announced as ENHANCEDSTATUSCODES, RFC 2034) where it gives one and
// from its words where it does not. Only a refusal about the recipient may
// set that recipient aside; one about the sender's account (a quota, a
// policy, the sender's address) stops the job, and so does one that cannot
// be told: nobody is set aside on a guess.
#include <optional>
#include <string_view>

namespace qc::sending {

enum class ReplyConcern {
    Recipient,  // the recipient's address or mailbox: unknown, disabled, full
    Account,    // the sender, the account, its quota or limits, a policy of the server
    Unknown,    // anything else
};

// "5.1.1" as three numbers.
struct EnhancedStatus {
    int statusClass = 0;
    int subject = 0;
    int detail = 0;
};

// The enhanced status code at the start of a reply's text, when there is one
// whose class agrees with the reply code (a 550 gives "5.x.x").
std::optional<EnhancedStatus> enhancedStatus(int replyCode, std::string_view text);

// The concern of a reply that refused a step: command names the step as the
// transport does ("RCPT", "DATA", "." for the end of the data, "MAIL" ...),
// text is the reply's first line after its code. A reply below 400 is no
// refusal and concerns nobody in particular.
ReplyConcern replyConcern(std::string_view command, int replyCode, std::string_view text);

}  // namespace qc::sending
