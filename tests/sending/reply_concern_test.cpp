// Whom a refusal is about, over replies as real providers give them: only a
// refusal about the recipient sets that recipient aside, one about the
// sender's account halts the job, and so does one that cannot be told.
#include "sending/reply_concern.h"

#include <gtest/gtest.h>

#include "sending/mail_failure.h"
#include "transport/tcpip.h"

namespace qc::sending {
namespace {

using enum ReplyConcern;

struct ReplyCase {
    const char* command;
    int code;
    const char* text;  // after the code, as the server wrote it
    ReplyConcern concern;
};

// The texts are the providers' own, from their published lists of replies.
const ReplyCase kProviderReplies[] = {
    // Gmail, "SMTP error reference" (support.google.com/a/answer/3726730).
    {".", 550, "5.4.5 Daily user sending quota exceeded.", Account},
    {".", 550, "5.4.5 Daily user sending limit exceeded. For more information on Gmail", Account},
    {"RCPT", 550, "5.1.1 The email account that you tried to reach does not exist.", Recipient},
    {"RCPT", 550, "5.2.1 The email account that you tried to reach is disabled.", Recipient},
    {"RCPT", 452, "4.2.2 The email account that you tried to reach is over quota.", Recipient},
    {".", 552, "5.2.2 The email account that you tried to reach is over quota.", Recipient},
    {".", 552, "5.3.4 Your message exceeded Google's message size limits.", Account},
    {"MAIL", 530, "5.7.0 Authentication Required.", Account},
    {".", 550, "5.7.26 Unauthenticated email from x.y is not accepted due to domain's DMARC policy.",
     Account},
    {"MAIL", 421, "4.7.0 Try again later, closing connection.", Account},
    {".", 451, "4.3.0 Mail server temporarily rejected message.", Unknown},
    // Microsoft 365, "Email non-delivery reports and SMTP errors in Exchange
    // Online"
    // (learn.microsoft.com/exchange/mail-flow-best-practices/non-delivery-reports-in-exchange-online).
    {".", 554,
     "5.2.0 STOREDRV.Submission.Exception:SubmissionQuotaExceededException; Submission quota exceeded",
     Account},
    {".", 550, "5.2.2 STOREDRV.Submission.Exception:SubmissionQuotaExceededException", Account},
    {".", 554,
     "5.2.2 mailbox full; "
     "STOREDRV.Deliver.Exception:QuotaExceededException.MapiExceptionShutoffQuotaExceeded",
     Recipient},
    {"RCPT", 550, "5.1.10 RESOLVER.ADR.RecipientNotFound; Recipient not found by SMTP address lookup",
     Recipient},
    {".", 550,
     "5.1.90 Your message can't be sent because you've reached your daily limit for message recipients",
     Account},
    {".", 550, "5.1.8 Access denied, bad outbound sender", Account},
    {".", 550, "5.7.501 Access denied, spam abuse detected. The sending account has been banned", Account},
    {"RCPT", 550, "5.7.708 Service unavailable. Access denied, traffic not accepted from this IP.", Account},
    {"RCPT", 550, "5.4.1 Recipient address rejected: Access denied.", Unknown},
    {"AUTH", 535, "5.7.139 Authentication unsuccessful, SmtpClientAuthentication is disabled for the Tenant.",
     Account},
    // Yahoo, "SMTP Error Codes" (senders.yahooinc.com/smtp-error-codes).
    {"MAIL", 421,
     "4.7.0 [TSS04] Messages from 192.0.2.1 temporarily deferred due to unexpected volume or user "
     "complaints",
     Account},
    {".", 554, "5.7.9 Message not accepted for policy reasons.", Account},
    {"RCPT", 554, "delivery error: dd This user doesn't have a yahoo.com account", Unknown},
    // Postfix, "Postfix SMTP relay and access control" and "Postfix
    // Configuration Parameters" (www.postfix.org/SMTPD_ACCESS_README.html, postconf.5.html).
    {"RCPT", 550, "5.1.1 <bob@x.y>: Recipient address rejected: User unknown in local recipient table",
     Recipient},
    {"RCPT", 550, "5.1.0 <ann@x.y>: Sender address rejected: User unknown in local recipient table", Account},
    {"RCPT", 450, "4.1.8 <ann@x.y>: Sender address rejected: Domain not found", Account},
    {"RCPT", 554, "5.7.1 <bob@x.y>: Relay access denied", Account},
    {"RCPT", 452, "4.5.3 Error: too many recipients", Account},
    {".", 552, "5.3.4 Message size exceeds fixed limit", Account},
    // Amazon SES, "SMTP response codes" (docs.aws.amazon.com/ses/latest/dg/troubleshoot-smtp.html).
    {".", 554, "Throttling failure: Daily message quota exceeded.", Account},
    {".", 554, "Message rejected: Email address is not verified.", Unknown},
    // Without an enhanced code: RFC 5321's own texts, and words of limits.
    {"RCPT", 550, "Requested action not taken: mailbox unavailable", Recipient},
    {"RCPT", 551, "User not local; please try <forward-path>", Recipient},
    {"RCPT", 553, "Requested action not taken: mailbox name not allowed", Recipient},
    {".", 550, "Requested action not taken: mailbox unavailable", Unknown},
    {"RCPT", 554, "Transaction failed", Unknown},
    {"RCPT", 451, "Too many messages, slow down", Account},
    {"RCPT", 550, "Rate limit reached", Account},
    {"RCPT", 550, "Unlimited mailbox unavailable", Recipient},
};

TEST(ReplyConcern, ProvidersRepliesSetAsideOnlyRefusedRecipients) {
    for (const ReplyCase& c : kProviderReplies) {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.code) + " " + c.text);
        EXPECT_EQ(replyConcern(c.command, c.code, c.text), c.concern);
        // As the send job meets it, with "Set refused recipients aside" on.
        transport::T_SMTP smtp;
        const MailFailure failure = describeFailure(
            transport::EProtocolError(c.text, static_cast<std::int16_t>(c.code), "SMTP", c.command), smtp);
        EXPECT_EQ(failure.concern, c.concern);
        EXPECT_EQ(decideFailure(failure, true, false),
                  c.concern == Recipient ? FailureAction::SetAside : FailureAction::Halt);
    }
}

// What stands in front is a code only when its class is the reply's.
TEST(ReplyConcern, ReadsTheEnhancedCodeOfItsOwnClass) {
    struct Case {
        int code;
        const char* text;
        std::optional<std::array<int, 3>> status;
    };
    const Case cases[] = {
        {550, "5.1.1 no such user", std::array{5, 1, 1}},
        {550, "5.7.708 denied", std::array{5, 7, 708}},
        {250, "2.0.0", std::array{2, 0, 0}},
        {550, "4.1.1 wrong class", std::nullopt},
        {550, "5.1 too short", std::nullopt},
        {550, "5.1.1234 detail too long", std::nullopt},
        {550, "5.1.1: glued", std::nullopt},
        {550, "-5.1.1 signed", std::nullopt},
        {550, "no code", std::nullopt},
        {550, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<EnhancedStatus> read = enhancedStatus(c.code, c.text);
        ASSERT_EQ(read.has_value(), c.status.has_value());
        if (read) {
            EXPECT_EQ((std::array{read->statusClass, read->subject, read->detail}), *c.status);
        }
    }
    // A recipient's code in a reply to MAIL FROM or in a 421 names no recipient to set aside.
    EXPECT_EQ(replyConcern("MAIL", 550, "5.1.1 unknown"), Unknown);
    EXPECT_EQ(replyConcern("RCPT", 421, "4.2.2 closing"), Unknown);
    EXPECT_EQ(replyConcern("RCPT", 250, "2.1.5 ok"), Unknown);
}

}  // namespace
}  // namespace qc::sending
