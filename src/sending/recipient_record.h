#pragma once
// One recipient of a mailing as a value: the entry, its addresses by the one
// address rule, and its row of the data file with its copies and files.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "addresses/address_entry.h"
#include "addresses/do_not_mail.h"
#include "common/views.h"
#include "merge/data_file.h"
#include "merge/data_table.h"

namespace qc::sending {

struct RecipientRecord {
    // The entry as the list holds it, and as the log writes it (brackets as
    // angle brackets).
    std::string entry;
    std::string shown;
    // The entry's addresses (EntryAddresses), and the To field they make,
    // the do-not-mail list's addresses left out.
    std::vector<addresses::EntryAddress> addresses;
    std::string to;
    // The recipient's row; npos without one, no table without a data file.
    std::shared_ptr<const merge::DataTable> table;
    std::size_t row = merge::DataTable::npos;
    // The row's copies as address fields, empty for none, the do-not-mail
    // list's addresses left out; a mail to the sender (the backup copy) has none.
    std::string cc, bcc;
    // The row's answer address as written, empty for none.
    std::string replyTo;
    // The files the row names for this recipient, in its order.
    std::vector<std::string> files;
};

// The record of an entry. Throws EAddressError for an entry (unless told it
// was checked already), or a copy of its row, with a part that is no e-mail
// address, and FileError when the data file could not be read.
enum class EntryCheck { Check, Checked };
RecipientRecord recordFor(const std::string& entry, const merge::DataFile& data, const SettingsView& settings,
                          const addresses::DoNotMailList* skip = nullptr,
                          EntryCheck check = EntryCheck::Check);

// An entry written NAME [MAIL] as the log writes it, NAME <MAIL>.
std::string mailedAs(const std::string& recipient);
// The text's addresses as one address field that reads back as exactly these
// names and addresses; those on the do-not-mail list, when one is given, left out.
std::string addressField(const std::string& text, const addresses::DoNotMailList* skip = nullptr);
// The From address is a field of its own, not an entry: the address alone.
std::string fromAddress(const std::string& text);
// Why the text cannot go into a mail, naming it as `what`; empty when it can.
std::string addressError(const std::string& text, const std::string& what);
// Why an entry cannot go into a mail, naming it; empty when every part is an address.
std::string recipientAddressError(const std::string& entry);

}  // namespace qc::sending
