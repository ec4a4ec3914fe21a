#pragma once
// Which group entries Add selected and Add all put into the recipient list.
// Both look for an equal entry (whole text without regard to case) by binary
// search on the sorted lists instead of a search of the whole recipient list
// per entry.
#include <cstddef>
#include <string>
#include <vector>

namespace qc::addresses {

struct AddPlan {
    std::vector<std::size_t> added;  // group rows to add, in list order
    bool stopped = false;            // the recipient list reached the capacity on the way
};

// Add selected: selected group rows in list order. An entry with an equal
// recipient is passed by unless duplicates are allowed; a full recipient
// list stops the walk.
AddPlan planAddSelected(const std::vector<std::string>& group, const std::vector<std::size_t>& selectedRows,
                        const std::vector<std::string>& recipients, bool allowDuplicates,
                        std::size_t capacity);

// Add all: every group entry, in list order, by the same rules.
AddPlan planAddAll(const std::vector<std::string>& group, const std::vector<std::string>& recipients,
                   bool allowDuplicates, std::size_t capacity);

}  // namespace qc::addresses
