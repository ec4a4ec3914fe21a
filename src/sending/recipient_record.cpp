#include "sending/recipient_record.h"

#include <optional>
#include <tuple>

#include "common/file_error.h"
#include "config/setting_names.h"
#include "merge/data_file.h"
#include "transport/address_header.h"
#include "transport/smtp.h"

namespace qc::sending {

namespace {

std::string fieldOf(const std::vector<addresses::EntryAddress>& list, const addresses::DoNotMailList* skip) {
    std::string field;
    for (const addresses::EntryAddress& address : list) {
        if (skip && skip->holds(address.mail)) continue;
        if (!field.empty()) field += ", ";
        field += transport::mailboxText(address.name.value_or(""), address.mail);
    }
    return field;
}

}  // namespace

std::string mailedAs(const std::string& recipient) {
    return addresses::ReplaceAll(addresses::ReplaceAll(recipient, "[", "<"), "]", ">");
}

std::string addressField(const std::string& text, const addresses::DoNotMailList* skip) {
    return fieldOf(addresses::EntryAddresses(text), skip);
}

std::string fromAddress(const std::string& text) {
    return std::string(addresses::trimBlanks(text));
}

std::string addressError(const std::string& text, const std::string& what) {
    const std::optional<std::string> fault = addresses::FaultyAddress(text);
    if (!fault) return {};
    if (*fault == addresses::trimBlanks(text)) return what + " is not an e-mail address.";
    return what + " holds a part that is not an e-mail address: " + *fault + ".";
}

std::string recipientAddressError(const std::string& entry) {
    return addressError(entry, "The recipient " + entry);
}

RecipientRecord recordFor(const std::string& entry, const merge::DataFile& data, const SettingsView& settings,
                          const addresses::DoNotMailList* skip, EntryCheck check) {
    // The envelope is read from the To field, so both name the entry's addresses.
    if (std::string error = check == EntryCheck::Check ? recipientAddressError(entry) : std::string();
        !error.empty())
        throw transport::EAddressError(error);
    RecipientRecord record;
    record.entry = entry;
    record.shown = mailedAs(entry);
    record.addresses = addresses::EntryAddresses(entry);
    record.to = fieldOf(record.addresses, skip);
    // A data file that could not be read stops the mail before anything is sent.
    if (data.named()) {
        if (!data.table) throw FileError::cannotOpen(data.path);
        record.table = data.table;
        record.row = record.table->rowFor(entry);
    }
    if (!record.table || record.row == merge::DataTable::npos) return record;
    const merge::ColumnRoles& roles = record.table->roles();
    record.files = merge::rowAttachments(*record.table, record.row);
    if (roles.replyTo != merge::DataTable::npos)
        record.replyTo = std::string(addresses::trimBlanks(record.table->value(record.row, roles.replyTo)));
    // A mail to the sender (the backup copy) has no copies: they went with
    // the recipient's own mail.
    if (addresses::AddressKey(record.shown) ==
        addresses::AddressKey(fromAddress(settings.text(setting::Mail::FromMail))))
        return record;
    for (auto [column, name, field] : {std::tuple{roles.cc, "Cc", &RecipientRecord::cc},
                                       std::tuple{roles.bcc, "Bcc", &RecipientRecord::bcc},
                                       std::tuple{roles.replyTo, "Reply-To", &RecipientRecord::replyTo}}) {
        if (column == merge::DataTable::npos) continue;
        const std::string text(addresses::trimBlanks(record.table->value(record.row, column)));
        if (text.empty()) continue;
        if (std::string error =
                addressError(text, std::string("The ") + name + ": " + text + " for " + record.shown);
            !error.empty())
            throw transport::EAddressError(error);
        if (field != &RecipientRecord::replyTo) record.*field = addressField(text, skip);
    }
    return record;
}

}  // namespace qc::sending
