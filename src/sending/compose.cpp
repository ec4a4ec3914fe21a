#include "sending/compose.h"

#include <algorithm>
#include <optional>

#include "addresses/address_entry.h"
#include "common/file_error.h"
#include "common/file_text.h"
#include "common/files.h"
#include "common/text.h"
#include "config/setting_names.h"
#include "format/html_body.h"
#include "format/markdown_escape.h"
#include "merge/data_file.h"
#include "merge/field_macros.h"
#include "merge/text_blocks.h"
#include "sending/connection_trust.h"
#include "sending/macros.h"
#include "sending/unsubscribe.h"
#include "transport/address_header.h"
#include "transport/ip_misc.h"

namespace qc::sending {

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        lines.emplace_back(text, start, stop - start);
        start = end + 1;
    }
    return lines;
}

void applyServerSettings(transport::T_SMTP& smtp, const SettingsView& settings) {
    smtp.Hostname = settings.text(setting::Mail::Server);
    const long security = settings.integer(setting::Mail::Security);
    smtp.Security = security >= transport::secAutomatic && security <= transport::secNone
                        ? static_cast<transport::TSecurity>(security)
                        : transport::secAutomatic;
    smtp.User = settings.text(setting::Mail::User);
    smtp.TokenLogin = settings.integer(setting::Mail::Login) == 1;
    smtp.TrustFile = kTrustFile;
    smtp.KeepSession = settings.boolean(setting::Send::KeepConnection);
    smtp.MailsPerSession = static_cast<int>(std::max(1L, settings.integer(setting::Send::MailsPerSession)));
}

namespace {

// The recipient's unsubscribe address: the mailto address of the mail's
// Reply-To, else of the From address; the page with the recipient's macros
// and fields, each value percent-encoded.
UnsubscribeAddress unsubscribeOf(const std::string& to, const SettingsView& settings, const MacroSet& macros,
                                 const RecipientRecord& record, const std::string& replyToText) {
    const std::vector<addresses::EntryAddress> replyTo = addresses::EntryAddresses(replyToText);
    UnsubscribeAddress address;
    address.mailto = unsubscribeMailto(replyTo.empty() ? fromAddress(settings.text(setting::Mail::FromMail))
                                                       : replyTo.front().mail);
    const std::string page = std::string(addresses::trimBlanks(settings.text(setting::Send::UnsubscribeUrl)));
    if (!page.empty())
        address.url = uriText(merge::expandFields(ExpandMacros(page, to, macros, percentEncoded),
                                                  record.table.get(), record.row, percentEncoded));
    return address;
}

// The Reply-To a mail answers to: the recipient's own, else the setting's.
std::string replyToText(const SettingsView& settings, const RecipientRecord& record) {
    return record.replyTo.empty() ? settings.text(setting::Mail::ReplyTo) : record.replyTo;
}

// The text for this recipient: its blocks first, read from the message's own
// text, then the unsubscribe address, the macros and the fields, whose values
// are never read as blocks. In Markdown the address goes as an autolink,
// which reads alike as text and as a link's target ("[Leave](<...>)").
std::string expand(const std::string& text, const SettingsView& settings, const MacroSet& macros,
                   const RecipientRecord& record, merge::ValueEscape escape = nullptr,
                   std::string_view where = {}) {
    const merge::DataTable* table = record.table.get();
    std::string out = merge::resolveBlocks(text, table, record.row, where);
    const std::string token = settings.text(setting::Macro::Unsubscribe);
    if (!token.empty() && out.find(token) != std::string::npos) {
        const std::string address =
            unsubscribeOf(record.entry, settings, macros, record, replyToText(settings, record)).shown();
        out = addresses::ReplaceAll(out, token, escape ? "<" + address + ">" : address);
    }
    return merge::expandFields(ExpandMacros(out, record.entry, macros, escape), table, record.row, escape);
}

constexpr std::string_view kSubject = "Subject";

std::string escapeMarkdownValue(std::string_view value) {
    return format::escapeMarkdown(value);
}

// A formatted message's HTML part: the text with every value escaped for
// Markdown, rendered for this recipient, with the pictures it shows. A
// picture that is not there stops the mail before anything is sent.
void composeHtml(const PreparedDraft& prepared, const RecipientRecord& record, const SettingsView& settings,
                 const MacroSet* macros, MailParts& parts) {
    const MessageDraft& draft = prepared.draft;
    const std::string text =
        macros ? expand(draft.bodyText, settings, *macros, record, escapeMarkdownValue) : draft.bodyText;
    const std::string& folder = draft.pictureFolder;
    const auto pictureId = [&](const std::string& written) {
        const std::string path =
            written.starts_with('/') || folder.empty() ? written : folder + "/" + written;
        if (!fileExists(path)) throw FileError("Picture not found: " + written + ".");
        std::shared_ptr<const transport::T_InlinePicture> picture = prepared.files->pictures.picture(path);
        if (std::find(parts.pictures.begin(), parts.pictures.end(), picture) == parts.pictures.end())
            parts.pictures.push_back(picture);
        return picture->ContentId;
    };
    parts.html =
        splitLines(format::htmlDocument(parts.header.subject, format::renderMarkdown(text, pictureId)));
}

// The entry's record as its mail was composed: the entry was checked then, or before the job.
RecipientRecord checkedRecord(const std::string& recipient, const MailComponents& mail,
                              const SettingsView& settings, const MessageView& message) {
    const merge::DataFile* data = message.dataFile();
    return recordFor(recipient, data ? *data : merge::DataFile(), settings, mail.doNotMail,
                     EntryCheck::Checked);
}

}  // namespace

std::string addressesError(const RecipientListView& recipients, const SettingsView& settings) {
    for (int i = 0; i < recipients.count(); ++i) {
        std::string error = recipientAddressError(recipients.entry(i));
        if (!error.empty()) return error;
    }
    const std::string from = settings.text(setting::Mail::FromMail);
    if (!addresses::IsMailAddress(fromAddress(from)))
        return "The From: e-mail adress " + from + " is not an e-mail address.";
    for (const auto& [key, label] : {std::pair{setting::Mail::Sender, "The Sender: "},
                                     std::pair{setting::Mail::ReplyTo, "The Reply-To: "}}) {
        const std::string text = settings.text(key);
        if (text.empty()) continue;
        std::string error = addressError(text, label + text);
        if (!error.empty()) return error;
    }
    return {};
}

std::vector<std::string> hiddenColumns(const SettingsView& settings, const MessageView& message) {
    std::vector<std::string> warnings;
    const merge::DataFile* data = message.dataFile();
    if (!settings.boolean(setting::Macro::UseMacros) || !data || !data->table) return warnings;
    for (const Setting<std::string>& macro :
         {setting::Macro::ToName, setting::Macro::ToMail, setting::Macro::FromName, setting::Macro::FromMail,
          setting::Macro::Organization, setting::Macro::ReplyTo, setting::Macro::Sender,
          setting::Macro::Unsubscribe}) {
        const std::string token = settings.text(macro);
        if (token.size() < 3 || token.front() != '{' || token.back() != '}') continue;
        const std::size_t column = data->table->column(token.substr(1, token.size() - 2));
        if (column != merge::DataTable::npos)
            warnings.push_back("The column " + std::string(data->table->columnName(column)) +
                               " is reached as the macro " + token + ", not as a field.");
    }
    return warnings;
}

std::string blocksError(const SettingsView& settings, const MessageView& message) {
    if (!settings.boolean(setting::Macro::UseMacros)) return {};
    try {
        merge::checkBlocks(message.subject(), kSubject);
        merge::checkBlocks(message.bodyText());
    } catch (const merge::BlockError& e) {
        return e.what();
    }
    return {};
}

const PreparedDraft& MailComponents::draft(const MessageView& message) {
    prepared.draft = draftOf(message);
    return prepared;
}

void logSent(const MailComponents& mail, const SettingsView& settings, const MessageView& message,
             const std::string& recipient) {
    if (!settings.boolean(setting::Program::KeepLog)) return;
    const RecipientRecord record = checkedRecord(recipient, mail, settings, message);
    std::string line = "Send: " + record.shown;
    std::string copies;
    if (!record.cc.empty()) copies = "cc: " + record.cc;
    if (!record.bcc.empty()) copies += (copies.empty() ? "bcc: " : "; bcc: ") + record.bcc;
    if (!copies.empty()) line += " (" + copies + ")";
    mail.LogFile.WriteLine(line);
}

long envelopeCount(const std::string& recipient, const MailComponents& mail, const SettingsView& settings,
                   const MessageView& message) {
    const RecipientRecord record = checkedRecord(recipient, mail, settings, message);
    long count = 0;
    for (const std::string& field : {record.to, record.cc, record.bcc})
        count += static_cast<long>(transport::headerAddresses(field).size());
    return count;
}

void composeParts(const PreparedDraft& prepared, const RecipientRecord& record, const SettingsView& settings,
                  MailParts& parts) {
    const MessageDraft& draft = prepared.draft;
    transport::MailHeader& m = parts.header;
    m.to = {record.to};
    if (!record.cc.empty()) m.cc = {record.cc};
    if (!record.bcc.empty()) parts.bcc = {record.bcc};

    // Only "Highest" (1) and "Lowest" (5) say something; "Normal" (3) writes no header,
    // which filters would score for its mere presence.
    const int priority = settings.integer(setting::Send::Priority);
    if (priority == 0 || priority == 2) m.extra.push_back("X-Priority: " + toDecimal(priority * 2 + 1));
    const std::string organization = settings.text(setting::Mail::Organization);
    if (!organization.empty()) m.extra.push_back("Organization: " + organization);
    m.from = transport::mailboxText(settings.text(setting::Mail::FromName),
                                    fromAddress(settings.text(setting::Mail::FromMail)));
    const std::string replyTo = replyToText(settings, record);
    m.replyTo = addressField(replyTo);
    // The macros' tokens and values are read once for every text of the mail.
    const bool useMacros = settings.boolean(setting::Macro::UseMacros);
    const bool unsubscribe = settings.boolean(setting::Send::Unsubscribe);
    const MacroSet macros = useMacros || unsubscribe ? macroSet(settings) : MacroSet();
    if (unsubscribe)
        for (std::string& line : unsubscribeOf(record.entry, settings, macros, record, replyTo).headerLines())
            m.extra.push_back(std::move(line));
    m.sender = addressField(settings.text(setting::Mail::Sender));

    if (useMacros) {
        // Expanded as one text, so a paragraph the editor only wraps on screen stays one line.
        parts.text = splitLines(expand(draft.bodyText, settings, macros, record));
        m.subject = expand(draft.subject, settings, macros, record, nullptr, kSubject);
    } else {
        // Markdown goes as typed, whatever the editor's word wrap shows.
        parts.text = draft.markdown ? splitLines(draft.bodyText) : draft.bodyLines;
        m.subject = draft.subject;
    }

    if (draft.markdown) composeHtml(prepared, record, settings, useMacros ? &macros : nullptr, parts);
    const auto attach = [&](const std::string& path, std::shared_ptr<const transport::EncodedFile> encoded) {
        // An older file's attachment may be named on disk in Windows-1252
        // bytes; the mail names it by its text, which is always UTF-8.
        parts.files.push_back({path, decodeFileText(transport::filename_of(path)), std::move(encoded)});
    };
    // The message's own files go with every mail: encoded once for them all.
    for (const std::string& path : draft.attachments)
        if (fileExists(path)) attach(path, prepared.files->files.file(path));
    // The recipient's own files must all be there: a mail without its invoice is no mail to send.
    for (const std::string& path : record.files) {
        if (!fileExists(path))
            throw FileError("Attachment for " + record.shown + " not found: " + path + ".");
        attach(path, transport::encodeFile(path));
    }
}

transport::ComposedMail mailOf(MailParts parts) {
    transport::MailContent content;
    content.text = std::move(parts.text);
    content.html = std::move(parts.html);
    content.pictures = std::move(parts.pictures);
    for (MailParts::File& file : parts.files)
        content.files.push_back(transport::filePart(file.name, std::move(file.encoded)));
    return transport::composedMail(
        parts.header, transport::mimeContent(std::move(content), transport::mailBoundary()), parts.bcc);
}

transport::ComposedMail composeMail(const PreparedDraft& draft, const RecipientRecord& record,
                                    const SettingsView& settings) {
    MailParts parts;
    composeParts(draft, record, settings, parts);
    return mailOf(std::move(parts));
}

int leaveOutListed(RecipientListView& recipients, const addresses::DoNotMailList& list, const TLogFile& log,
                   const SettingsView& settings) {
    int left = 0;
    for (int i = 0; i < recipients.count();) {
        const std::string entry = recipients.entry(i);
        if (!list.holdsEntry(entry)) {
            ++i;
            continue;
        }
        if (settings.boolean(setting::Program::KeepLog)) log.WriteLine("Skip: " + mailedAs(entry));
        recipients.remove(i);
        ++left;
    }
    return left;
}

std::string leftOutText(int count) {
    if (count == 0) return {};
    if (count == 1) return "1 recipient on the do-not-mail list is left out";
    return toDecimal(count) + " recipients on the do-not-mail list are left out";
}

void ComposeForRecipient(const std::string& recipient, MailComponents& mail, const SettingsView& settings,
                         const MessageView& message) {
    applyServerSettings(mail.SmtpClient, settings);
    // The last mail goes first: a recipient's own large file is never held twice.
    mail.composed = {};
    const PreparedDraft& draft = mail.draft(message);
    mail.composed =
        composeMail(draft, recordFor(recipient, draft.draft.data, settings, mail.doNotMail), settings);
    if (!settings.boolean(setting::Send::Simulate)) {
        // The mail's files are all there: its connection opens, and the
        // server's greeting comes while its lines are written.
        mail.SmtpClient.connectAhead();
        mail.SmtpClient.send(mail.composed);
    }

    if (!mail.SmtpClient.endHeld()) logSent(mail, settings, message, recipient);
}

void composeFor(const std::string& entry, MailComponents& mail, const SettingsView& settings,
                const MessageView& message, MailParts& parts) {
    const PreparedDraft& draft = mail.draft(message);
    composeParts(draft, recordFor(entry, draft.draft.data, settings, mail.doNotMail), settings, parts);
}

void sendTestMail(const std::string& entry, const std::string& self, MailComponents& mail,
                  const SettingsView& settings, const MessageView& message) {
    applyServerSettings(mail.SmtpClient, settings);
    mail.composed = {};
    MailParts parts;
    composeFor(entry, mail, settings, message, parts);
    parts.header.to = {self};
    parts.header.cc.clear();
    parts.bcc.clear();
    parts.header.subject = "[Test] " + parts.header.subject;
    mail.composed = mailOf(std::move(parts));
    mail.SmtpClient.send(mail.composed);
}

}  // namespace qc::sending
