#pragma once
// One mail per recipient: the message's draft, the recipient's record and the
// settings composed into one mail as a value, sent unless sending is
// simulated, and logged.
#include <memory>
#include <string>
#include <vector>

#include "addresses/do_not_mail.h"
#include "common/views.h"
#include "sending/log_file.h"
#include "sending/message_draft.h"
#include "sending/recipient_record.h"
#include "transport/mail.h"
#include "transport/mime.h"
#include "transport/smtp.h"

namespace qc::sending {

// What every mail of a job goes through: the SMTP component, the log, and
// the draft of the mails so far, whose files are encoded once for them all.
struct MailComponents {
    transport::T_SMTP& SmtpClient;
    const TLogFile& LogFile;
    // The addresses a mail leaves out of its To, Cc and Bcc; none when not given.
    const addresses::DoNotMailList* doNotMail = nullptr;
    PreparedDraft prepared{};
    // The mail last composed, sent or simulated, until the next.
    transport::ComposedMail composed{};

    // The prepared draft of the message as it stands now.
    const PreparedDraft& draft(const MessageView& message);
};

// Mail components of their own for a mail composed apart from a job (the
// preview, the guide's pictures, the benchmarks); its log is never written.
struct OwnMailComponents {
    transport::T_SMTP smtp;
    TLogFile log;
    addresses::DoNotMailList doNotMail;
    MailComponents all{smtp, log, &doNotMail};
    OwnMailComponents() = default;
    OwnMailComponents(const OwnMailComponents&) = delete;
    OwnMailComponents& operator=(const OwnMailComponents&) = delete;
};

// The lines of a text at its line breaks ("\n" or "\r\n"); text after the last
// break is one more line, an empty text none.
std::vector<std::string> splitLines(const std::string& text);

// The server, its security and the login name from the settings.
void applyServerSettings(transport::T_SMTP& smtp, const SettingsView& settings);

// Before a job: the first fault of the recipients' entries, the From address
// and the Sender and Reply-To settings; empty when there is none.
std::string addressesError(const RecipientListView& recipients, const SettingsView& settings);

// With the log kept ("Program.KeepLog"), the line of a mail that went out to
// the entry, naming the copies its row of the data file gave it:
// "Send: Bob <bob@x.y> (cc: Ann <ann@x.y>; bcc: c@x.y)".
void logSent(const MailComponents& mail, const SettingsView& settings, const MessageView& message,
             const std::string& recipient);

// How many addresses the envelope of the mail to the entry names (one RCPT TO
// each), as a provider counts them against its limits: the entry's own, its
// copies and its blind copies, as composeMail puts them in.
long envelopeCount(const std::string& recipient, const MailComponents& mail, const SettingsView& settings,
                   const MessageView& message);

// A block of the subject or the body ("{if Amount}...{end}") that does not
// close or is misspelt, as the mailing's error: "Line 4: {if} without {end}.";
// empty when every block is whole or macros are off.
std::string blocksError(const SettingsView& settings, const MessageView& message);

// The data file's columns that a macro token hides: "{tn}" is always the
// recipient's name, so a column "tn" cannot be reached. One warning a column:
// "The column tn is reached as the macro {tn}, not as a field.".
std::vector<std::string> hiddenColumns(const SettingsView& settings, const MessageView& message);

// One recipient's mail before it is a tree: the header's fields, the blind
// copies, the text, the HTML with its pictures and the files, in order.
struct MailParts {
    transport::MailHeader header;
    std::vector<std::string> bcc;
    std::vector<std::string> text;
    std::vector<std::string> html;
    std::vector<std::shared_ptr<const transport::T_InlinePicture>> pictures;
    struct File {
        std::string path;
        std::string name;
        std::shared_ptr<const transport::EncodedFile> encoded;
    };
    std::vector<File> files;
};

// Composes the recipient's mail into parts: the entry's addresses as the To
// field and the envelope, the header, the subject and body after the macros
// and the data file's fields, the message's files that exist and then the
// recipient's own files from the data file. Throws FileError "Attachment for
// %s not found: %s." for a missing file of the recipient's own, before
// anything is sent to them; what was composed before an error stays in parts.
void composeParts(const PreparedDraft& draft, const RecipientRecord& record, const SettingsView& settings,
                  MailParts& parts);
// The parts as a mail: its content as a MIME tree under the header.
transport::ComposedMail mailOf(MailParts parts);
// The mail to the recipient, as composeParts and mailOf make it.
transport::ComposedMail composeMail(const PreparedDraft& draft, const RecipientRecord& record,
                                    const SettingsView& settings);

// Before a job: the recipient entries whose every address is on the
// do-not-mail list leave the recipient list, each logged (with the log kept)
// as "Skip: Bob <bob@x.y>". Returns how many left.
int leaveOutListed(RecipientListView& recipients, const addresses::DoNotMailList& list, const TLogFile& log,
                   const SettingsView& settings);
// "2 recipients on the do-not-mail list are left out"; empty for none.
std::string leftOutText(int count);

// Composes, sends (unless "Send.Simulate") and logs the mail to one recipient
// entry. Errors of the attachments, the transport and the log go to the
// caller; a mail that fails leaves no log line, and neither does one whose
// final "." the transport holds back for the next mail (its line is written
// once the server took it).
void ComposeForRecipient(const std::string& recipient, MailComponents& mail, const SettingsView& settings,
                         const MessageView& message);

// composeParts for the entry and the message as it stands now, apart from
// any job: the preview, the guide's pictures and the benchmarks.
void composeFor(const std::string& entry, MailComponents& mail, const SettingsView& settings,
                const MessageView& message, MailParts& parts);

// The mail to the entry as a test to `self` alone, never to the entry's
// copies, its subject marked "[Test] "; sent, never logged.
void sendTestMail(const std::string& entry, const std::string& self, MailComponents& mail,
                  const SettingsView& settings, const MessageView& message);

}  // namespace qc::sending
