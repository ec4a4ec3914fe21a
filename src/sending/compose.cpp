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

// An entry written NAME [MAIL] is logged as NAME <MAIL>.
std::string mailedAs(const std::string& recipient) {
    return addresses::ReplaceAll(addresses::ReplaceAll(recipient, "[", "<"), "]", ">");
}

// The text's addresses as one address field that reads back as exactly these
// names and addresses; those on the do-not-mail list, when one is given, left out.
std::string addressField(const std::string& text, const addresses::DoNotMailList* skip = nullptr) {
    std::string field;
    for (const addresses::EntryAddress& address : addresses::EntryAddresses(text)) {
        if (skip && skip->holds(address.mail)) continue;
        if (!field.empty()) field += ", ";
        field += transport::mailboxText(address.name.value_or(""), address.mail);
    }
    return field;
}

// The From address is a field of its own, not an entry: the address alone.
std::string fromAddress(const std::string& text) {
    return std::string(addresses::trimBlanks(text));
}

std::string addressError(const std::string& text, const std::string& what) {
    const std::optional<std::string> fault = addresses::FaultyAddress(text);
    if (!fault) return {};
    if (*fault == addresses::trimBlanks(text)) return what + " is not an e-mail address.";
    return what + " holds a part that is not an e-mail address: " + *fault + ".";
}

// The recipient's row of the message's data file: npos without a row; no
// table without a data file. A data file that could not be read stops the
// mail before anything is sent.
struct RecipientRow {
    const merge::DataTable* table = nullptr;
    std::size_t row = merge::DataTable::npos;
};

RecipientRow rowOf(const MessageView& message, const std::string& to) {
    const merge::DataFile* data = message.dataFile();
    if (!data || !data->named()) return {};
    if (!data->table) throw FileError::cannotOpen(data->path);
    return {data->table.get(), data->table->rowFor(to)};
}

// A column of the recipient's row that names people: "Cc", "Bcc", "Reply-To".
std::string rowText(const RecipientRow& row, std::string_view column) {
    if (!row.table || row.row == merge::DataTable::npos) return {};
    const std::size_t at = row.table->column(column);
    if (at == merge::DataTable::npos) return {};
    return std::string(addresses::trimBlanks(row.table->value(row.row, at)));
}

// The recipient's own copies and answer address from the data file, as
// address fields: the do-not-mail list's addresses are left out of the copies.
// A mail to the sender (the backup copy) has none: its copies went with the
// recipient's own mail.
struct RowPeople {
    std::string cc, bcc, replyTo;
};

RowPeople rowPeople(const RecipientRow& row, const std::string& to, const SettingsView& settings,
                    const addresses::DoNotMailList* skip) {
    RowPeople people;
    if (addresses::AddressKey(to) ==
        addresses::AddressKey(fromAddress(settings.text(setting::Mail::FromMail))))
        return people;
    for (auto [column, field] : {std::pair{"Cc", &RowPeople::cc}, std::pair{"Bcc", &RowPeople::bcc},
                                 std::pair{"Reply-To", &RowPeople::replyTo}}) {
        const std::string text = rowText(row, column);
        if (text.empty()) continue;
        if (std::string error = addressError(text, std::string("The ") + column + ": " + text + " for " + to);
            !error.empty())
            throw transport::EAddressError(error);
        people.*field = addressField(text, field == &RowPeople::replyTo ? nullptr : skip);
    }
    return people;
}

// The recipient's unsubscribe address: the mailto address of the mail's
// Reply-To, else of the From address; the page with the recipient's macros
// and fields, each value percent-encoded.
UnsubscribeAddress unsubscribeOf(const std::string& to, const SettingsView& settings, const RecipientRow& row,
                                 const std::string& replyToText) {
    const std::vector<addresses::EntryAddress> replyTo = addresses::EntryAddresses(replyToText);
    UnsubscribeAddress address;
    address.mailto = unsubscribeMailto(replyTo.empty() ? fromAddress(settings.text(setting::Mail::FromMail))
                                                       : replyTo.front().mail);
    const std::string page = std::string(addresses::trimBlanks(settings.text(setting::Send::UnsubscribeUrl)));
    if (!page.empty())
        address.url = uriText(merge::expandFields(ExpandMacros(page, to, settings, percentEncoded), row.table,
                                                  row.row, percentEncoded));
    return address;
}

// The Reply-To a mail answers to: the recipient's own, else the setting's.
std::string replyToText(const SettingsView& settings, const RecipientRow& row) {
    std::string own = rowText(row, "Reply-To");
    return own.empty() ? settings.text(setting::Mail::ReplyTo) : own;
}

// The text for this recipient: its blocks first, read from the message's own
// text, then the unsubscribe address, the macros and the fields, whose values
// are never read as blocks. In Markdown the address goes as an autolink,
// which reads alike as text and as a link's target ("[Leave](<...>)").
std::string expand(const std::string& text, const std::string& to, const SettingsView& settings,
                   const RecipientRow& row, merge::ValueEscape escape = nullptr,
                   std::string_view where = {}) {
    std::string out = merge::resolveBlocks(text, row.table, row.row, where);
    const std::string token = settings.text(setting::Macro::Unsubscribe);
    if (!token.empty() && out.find(token) != std::string::npos) {
        const std::string address = unsubscribeOf(to, settings, row, replyToText(settings, row)).shown();
        out = addresses::ReplaceAll(out, token, escape ? "<" + address + ">" : address);
    }
    return merge::expandFields(ExpandMacros(out, to, settings, escape), row.table, row.row, escape);
}

constexpr std::string_view kSubject = "Subject";

std::string escapeMarkdownValue(std::string_view value) {
    return format::escapeMarkdown(value);
}

// A formatted message's HTML part: the text with every value escaped for
// Markdown, rendered for this recipient, with the pictures it shows. A
// picture that is not there stops the mail before anything is sent.
void composeHtml(const std::string& entry, MailComponents& mail, const SettingsView& settings,
                 const MessageView& message, const RecipientRow& row) {
    const bool macros = settings.boolean(setting::Macro::UseMacros);
    const std::string text =
        macros ? expand(message.bodyText(), entry, settings, row, escapeMarkdownValue) : message.bodyText();
    const std::string folder = message.pictureFolder();
    const auto pictureId = [&](const std::string& written) {
        const std::string path =
            written.starts_with('/') || folder.empty() ? written : folder + "/" + written;
        if (!fileExists(path)) throw FileError("Picture not found: " + written + ".");
        return mail.MimeClient.AddPicture(path);
    };
    mail.MimeClient.HtmlLines =
        splitLines(format::htmlDocument(mail.MailClient.Subject, format::renderMarkdown(text, pictureId)));
}

}  // namespace

std::string recipientAddressError(const std::string& entry) {
    return addressError(entry, "The recipient " + entry);
}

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

void logSent(const MailComponents& mail, const SettingsView& settings, const MessageView& message,
             const std::string& recipient) {
    if (!settings.boolean(setting::Program::KeepLog)) return;
    std::string line = "Send: " + mailedAs(recipient);
    const RowPeople people =
        rowPeople(rowOf(message, recipient), mailedAs(recipient), settings, mail.doNotMail);
    std::string copies;
    if (!people.cc.empty()) copies = "cc: " + people.cc;
    if (!people.bcc.empty()) copies += (copies.empty() ? "bcc: " : "; bcc: ") + people.bcc;
    if (!copies.empty()) line += " (" + copies + ")";
    mail.LogFile.WriteLine(line);
}

long envelopeCount(const std::string& recipient, const MailComponents& mail, const SettingsView& settings,
                   const MessageView& message) {
    const RowPeople people =
        rowPeople(rowOf(message, recipient), mailedAs(recipient), settings, mail.doNotMail);
    long count = 0;
    for (const std::string& field : {addressField(recipient, mail.doNotMail), people.cc, people.bcc})
        count += static_cast<long>(transport::headerAddresses(field).size());
    return count;
}

std::string composeMail(const std::string& recipient, MailComponents& mail, const SettingsView& settings,
                        const MessageView& message, std::vector<std::string>* attached) {
    transport::T_Mail& m = mail.MailClient;
    m.Header.clear();
    m.Recipients.clear();
    m.CC.clear();
    m.BCC.clear();
    // The previous mail's lines as they went to the server are of no further
    // use; their storage takes the next mail's lines, which keeps one mail, not
    // two, in memory and spares a large attachment an allocation per line.
    mail.MimeClient.reuseLines(std::move(mail.SmtpClient.MessageLines));
    mail.SmtpClient.MessageLines.clear();

    // The envelope is read from the To field, so both name the entry's addresses.
    if (std::string error = recipientAddressError(recipient); !error.empty())
        throw transport::EAddressError(error);
    const std::string to = mailedAs(recipient);
    m.Recipients.push_back(addressField(recipient, mail.doNotMail));
    const RecipientRow row = rowOf(message, recipient);
    const RowPeople people = rowPeople(row, to, settings, mail.doNotMail);
    if (!people.cc.empty()) m.CC.push_back(people.cc);
    if (!people.bcc.empty()) m.BCC.push_back(people.bcc);

    // Only "Highest" (1) and "Lowest" (5) say something; "Normal" (3) writes no header,
    // which filters would score for its mere presence.
    const int priority = settings.integer(setting::Send::Priority);
    if (priority == 0 || priority == 2) m.Header.push_back("X-Priority: " + toDecimal(priority * 2 + 1));
    const std::string organization = settings.text(setting::Mail::Organization);
    if (!organization.empty()) m.Header.push_back("Organization: " + organization);
    m.From = transport::mailboxText(settings.text(setting::Mail::FromName),
                                    fromAddress(settings.text(setting::Mail::FromMail)));
    applyServerSettings(mail.SmtpClient, settings);
    const std::string replyTo = replyToText(settings, row);
    m.ReplyTo = addressField(replyTo);
    if (settings.boolean(setting::Send::Unsubscribe))
        for (std::string& line : unsubscribeOf(recipient, settings, row, replyTo).headerLines())
            m.Header.push_back(std::move(line));
    m.Sender = addressField(settings.text(setting::Mail::Sender));

    m.Body.clear();
    if (settings.boolean(setting::Macro::UseMacros)) {
        // Expanded as one text, so a paragraph the editor only wraps on screen stays one line.
        m.Body = splitLines(expand(message.bodyText(), recipient, settings, row));
        m.Subject = expand(message.subject(), recipient, settings, row, nullptr, kSubject);
    } else {
        // Markdown goes as typed, whatever the editor's word wrap shows.
        m.Body = message.markdown() ? splitLines(message.bodyText()) : message.bodyLines();
        m.Subject = message.subject();
    }

    mail.MimeClient.ClearAttachments();
    if (message.markdown()) composeHtml(recipient, mail, settings, message, row);
    const auto attach = [&](const std::string& path) {
        // An older file's attachment may be named on disk in Windows-1252
        // bytes; the mail names it by its text, which is always UTF-8.
        mail.MimeClient.AddAttachment(path, decodeFileText(transport::filename_of(path)));
        if (attached) attached->push_back(path);
    };
    for (const std::string& path : message.attachments())
        if (fileExists(path)) attach(path);
    // The recipient's own files must all be there: a mail without its invoice is no mail to send.
    if (row.table)
        for (const std::string& path : merge::rowAttachments(*row.table, row.row)) {
            if (!fileExists(path)) throw FileError("Attachment for " + to + " not found: " + path + ".");
            attach(path);
        }
    return to;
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
    const std::string to = composeMail(recipient, mail, settings, message);
    if (!settings.boolean(setting::Send::Simulate)) {
        // The mail's files are all there: its connection opens, and the
        // server's greeting comes while its lines are written.
        mail.SmtpClient.connectAhead();
        mail.MimeClient.Execute();
    }

    if (!mail.SmtpClient.endHeld()) logSent(mail, settings, message, recipient);
}

}  // namespace qc::sending
