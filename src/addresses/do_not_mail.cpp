#include "addresses/do_not_mail.h"

#include "addresses/address_entry.h"
#include "common/files.h"
#include "common/list_file.h"

namespace qc::addresses {

DoNotMailList::DoNotMailList(std::vector<std::string> entries) {
    add(entries);
}

DoNotMailList DoNotMailList::open(const std::string& path) {
    if (!fileExists(path)) saveListFile(path, {});
    return DoNotMailList(loadListFile(path));
}

void DoNotMailList::save(const std::string& path) const {
    saveListFile(path, entries_);
}

bool DoNotMailList::holds(std::string_view mail) const {
    return keys_.contains(AddressKey(mail));
}

bool DoNotMailList::holdsEntry(std::string_view entry) const {
    const std::vector<EntryAddress> addresses = EntryAddresses(entry);
    if (addresses.empty()) return false;
    for (const EntryAddress& address : addresses)
        if (!holds(address.mail)) return false;
    return true;
}

std::size_t DoNotMailList::add(const std::vector<std::string>& entries) {
    std::size_t added = 0;
    for (const std::string& entry : entries) {
        bool fresh = false;
        for (const EntryAddress& address : EntryAddresses(entry))
            if (!address.mail.empty() && keys_.insert(AddressKey(address.mail)).second) fresh = true;
        if (!fresh) continue;
        entries_.push_back(std::string(trimBlanks(entry)));
        ++added;
    }
    return added;
}

}  // namespace qc::addresses
