#pragma once
// One mail per recipient: the current message and settings composed into the
// mail components for one address entry, sent unless sending is simulated,
// and logged.
#include <string>
#include <vector>

#include "addresses/do_not_mail.h"
#include "common/views.h"
#include "sending/log_file.h"
#include "transport/tcpip.h"

namespace qc::sending {

// The components every mail is composed into; MailClient.SMTP refers to
// SmtpClient and MimeClient.Mail to MailClient.
struct MailComponents {
    transport::T_SMTP& SmtpClient;
    transport::T_Mail& MailClient;
    transport::T_Mime& MimeClient;
    const TLogFile& LogFile;
    // The addresses a mail leaves out of its To, Cc and Bcc; none when not given.
    const addresses::DoNotMailList* doNotMail = nullptr;
};

// Mail components of their own, linked as the send job links its own, for a
// mail composed apart from a job (the preview, the guide's pictures, the
// benchmarks); its log is never written.
struct OwnMailComponents {
    transport::T_SMTP smtp;
    transport::T_Mail mail;
    transport::T_Mime mime;
    TLogFile log;
    addresses::DoNotMailList doNotMail;
    MailComponents all{smtp, mail, mime, log, &doNotMail};
    OwnMailComponents() {
        mail.SMTP = &smtp;
        mime.Mail = &mail;
    }
    OwnMailComponents(const OwnMailComponents&) = delete;
    OwnMailComponents& operator=(const OwnMailComponents&) = delete;
};

// The lines of a text at its line breaks ("\n" or "\r\n"); text after the last
// break is one more line, an empty text none.
std::vector<std::string> splitLines(const std::string& text);

// The server, its security and the login name from the settings.
void applyServerSettings(transport::T_SMTP& smtp, const SettingsView& settings);

// Why an address text cannot go into a mail, naming it: the entry of a
// recipient, or a setting by its label, holds a part that is no e-mail
// address. Empty when every part is one.
std::string recipientAddressError(const std::string& entry);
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

// Composes the mail to one recipient entry into the components, without
// sending it: the entry's addresses as the To field and the envelope, the header,
// the subject and body after the macros and the data file's fields, the
// message's files that exist and then the recipient's own files from the data
// file. Throws FileError "Attachment for %s not found: %s." for a missing file
// of the recipient's own, and EAddressError for an entry with a part that is
// no e-mail address, before anything is sent to them. Returns the recipient
// text (brackets made angle brackets, as the log writes it); attached, when given, receives the path of each
// file as it is attached, in the order of MimeClient.Attachments.
std::string composeMail(const std::string& recipient, MailComponents& mail, const SettingsView& settings,
                        const MessageView& message, std::vector<std::string>* attached = nullptr);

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

}  // namespace qc::sending
