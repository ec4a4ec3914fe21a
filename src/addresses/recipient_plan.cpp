/*
 * Works out which group rows to add without changing either list; the caller applies the plan.
 * Both lists must be sorted without regard to case, and the selected rows must ascend, or equal
 * entries could be missed.
 */
#include "addresses/recipient_plan.h"

#include "addresses/sorted_entries.h"
#include "common/text.h"

namespace qc::addresses {

AddPlan planAddSelected(const std::vector<std::string>& group, const std::vector<std::size_t>& selectedRows,
                        const std::vector<std::string>& recipients, bool allowDuplicates,
                        std::size_t capacity) {
    AddPlan plan;
    for (std::size_t row : selectedRows) {
        const std::string& entry = group[row];
        // The group list is sorted, so an equal entry added earlier in this
        // walk is the one added last.
        if (!allowDuplicates && (holdsEqual(recipients, entry) ||
                                 (!plan.added.empty() && equalNoCase(group[plan.added.back()], entry))))
            continue;
        // Checked after the duplicate test, so passing over duplicates never sets stopped. With
        // capacity 5 and 3 recipients, two rows are added and the third new one stops the walk.
        if (recipients.size() + plan.added.size() >= capacity) {
            plan.stopped = true;
            break;
        }
        plan.added.push_back(row);
    }
    return plan;
}

AddPlan planAddAll(const std::vector<std::string>& group, const std::vector<std::string>& recipients,
                   bool allowDuplicates, std::size_t capacity) {
    std::vector<std::size_t> all(group.size());
    for (std::size_t row = 0; row < group.size(); ++row) all[row] = row;
    return planAddSelected(group, all, recipients, allowDuplicates, capacity);
}

}  // namespace qc::addresses
