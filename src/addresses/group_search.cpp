/*
 * Compares entries through the AddressKey of their text, or through lower-cased text for the free
 * search. The exclusion builds a hash index of the group once instead of scanning the group for
 * each exclusion entry; the two find functions scan from the top and stop at the first hit.
 */
#include "addresses/group_search.h"

#include <unordered_map>

#include "addresses/address_entry.h"
#include "common/text.h"

namespace qc::addresses {

std::vector<char> excludedRows(const std::vector<std::string>& group,
                               const std::vector<std::string>& exclusion) {
    struct Rows {
        std::vector<std::size_t> rows;  // in list order
        std::size_t next = 0;           // the first row not yet removed
    };
    std::unordered_map<std::string, Rows> byKey;
    byKey.reserve(group.size());
    for (std::size_t row = 0; row < group.size(); ++row) byKey[AddressKey(group[row])].rows.push_back(row);
    std::vector<char> removed(group.size(), 0);
    for (const std::string& entry : exclusion) {
        // With a key at rows 2, 5 and 9, two matching exclusion entries mark 2 and 5 and leave
        // next at 2; a fourth match finds next equal to the size and is passed over.
        const auto it = byKey.find(AddressKey(entry));
        if (it == byKey.end() || it->second.next == it->second.rows.size()) continue;
        removed[it->second.rows[it->second.next++]] = 1;
    }
    return removed;
}

std::optional<std::size_t> findAddress(const std::vector<std::string>& entries, const std::string& text) {
    const std::string key = AddressKey(text);
    for (std::size_t row = 0; row < entries.size(); ++row)
        if (AddressKey(entries[row]) == key) return row;
    return std::nullopt;
}

std::optional<std::size_t> findText(const std::vector<std::string>& entries, const std::string& text) {
    // Folded UTF-8 finds the folded needle only where a character begins.
    const std::string needle = lowerCase(text);
    for (std::size_t row = 0; row < entries.size(); ++row)
        if (lowerCase(entries[row]).find(needle) != std::string::npos) return row;
    return std::nullopt;
}

}  // namespace qc::addresses
