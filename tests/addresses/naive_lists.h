#pragma once
// The plain forms of the list operations, step by step as a person would
// write them: a fresh search from the start after every replacement, pair-wise
// duplicate search computing both keys at every comparison, a scan of the
// whole group list per exclusion entry, a search of the whole recipient list
// per added entry. The tests hold the fast forms against them; the benchmark
// sets them side by side.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "addresses/address_entry.h"
#include "addresses/duplicate_removal.h"
#include "common/text.h"

namespace qc::addresses::naive {

using List = std::vector<std::string>;

// Gives up (returns nothing) after `most` replacements: a replacement can go
// on forming new occurrences.
inline std::optional<std::string> replaceAll(std::string text, const std::string& find,
                                             const std::string& replacement, int most = 100000) {
    if (find.empty()) return text;
    for (std::size_t at; (at = text.find(find)) != std::string::npos;) {
        if (most-- == 0) return std::nullopt;
        text.replace(at, find.size(), replacement);
    }
    return text;
}

inline void insertSorted(List& list, const std::string& entry) {
    list.insert(std::upper_bound(list.begin(), list.end(), entry, LessNoCase{}), entry);
}

inline bool holdsEqual(const List& list, const std::string& entry) {
    for (const auto& e : list)
        if (equalNoCase(e, entry)) return true;
    return false;
}

using Ask = std::function<DuplicateAnswer(const std::string& first, const std::string& second)>;

inline void removeDuplicates(List& list, const Ask& ask) {
    std::size_t n = list.size();
    if (n <= 1) return;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        std::size_t j = 1;
        while (i + j < n) {
            const std::string a = list[i];
            const std::string b = list[i + j];
            if (AddressKey(a) != AddressKey(b)) {
                ++j;
                continue;
            }
            const DuplicateAnswer answer = a == b ? DuplicateAnswer::DeleteFirst : ask(a, b);
            if (answer == DuplicateAnswer::DeleteFirst) {
                list.erase(list.begin() + static_cast<long>(i));
                --n;
                j = 1;
            } else if (answer == DuplicateAnswer::DeleteSecond) {
                list.erase(list.begin() + static_cast<long>(i + j));
                --n;
            } else {
                ++j;
            }
        }
    }
}

inline void exclude(List& group, const List& exclusion) {
    for (const auto& entry : exclusion) {
        const std::string key = AddressKey(entry);
        for (std::size_t i = 0; i < group.size(); ++i)
            if (AddressKey(group[i]) == key) {
                group.erase(group.begin() + static_cast<long>(i));
                break;
            }
    }
}

// Returns whether the capacity stopped the walk.
inline bool addRows(const List& group, const std::vector<std::size_t>& rows, List& recipients,
                    bool duplicates, std::size_t capacity, std::vector<std::size_t>* added = nullptr) {
    for (std::size_t row : rows) {
        if (!duplicates && holdsEqual(recipients, group[row])) continue;
        if (recipients.size() >= capacity) return true;
        insertSorted(recipients, group[row]);
        if (added) added->push_back(row);
    }
    return false;
}

inline void addAll(const List& group, List& recipients, bool duplicates) {
    for (const auto& entry : group)
        if (duplicates || !holdsEqual(recipients, entry)) insertSorted(recipients, entry);
}

}  // namespace qc::addresses::naive
