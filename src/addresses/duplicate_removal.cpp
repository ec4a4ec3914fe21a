#include "addresses/duplicate_removal.h"

#include <unordered_map>

#include "addresses/address_entry.h"

namespace qc::addresses {
namespace {
constexpr std::size_t kSentinel = static_cast<std::size_t>(-1);
}

DuplicateRemoval::DuplicateRemoval(const std::vector<std::string>& entries)
    : entries_(entries), removed_(entries.size(), 0), slotOfRow_(entries.size(), 0) {
    const std::size_t n = entries.size();
    std::unordered_map<std::string, std::size_t> groupOfKey;
    groupOfKey.reserve(n);
    std::vector<std::size_t> groupOfRow(n);
    std::vector<std::size_t> groupSize;
    for (std::size_t row = 0; row < n; ++row) {
        auto [it, fresh] = groupOfKey.try_emplace(AddressKey(entries[row]), groupSize.size());
        if (fresh) groupSize.push_back(0);
        groupOfRow[row] = it->second;
        ++groupSize[it->second];
    }
    // Slots: the rows of group 0 in list order, its sentinel, the rows of group 1, ...
    std::vector<std::size_t> nextSlot(groupSize.size());
    std::size_t slot = 0;
    for (std::size_t g = 0; g < groupSize.size(); ++g) {
        nextSlot[g] = slot;
        slot += groupSize[g] + 1;
    }
    rowOfSlot_.assign(slot, kSentinel);
    skip_.resize(slot);
    for (std::size_t s = 0; s < slot; ++s) skip_[s] = s;
    for (std::size_t row = 0; row < n; ++row) {
        const std::size_t s = nextSlot[groupOfRow[row]]++;
        rowOfSlot_[s] = row;
        slotOfRow_[row] = s;
    }
}

std::size_t DuplicateRemoval::nextAlive(std::size_t slot) {
    std::size_t root = slot;
    while (skip_[root] != root) root = skip_[root];
    while (skip_[slot] != root) {
        const std::size_t next = skip_[slot];
        skip_[slot] = root;
        slot = next;
    }
    return root;
}

void DuplicateRemoval::remove(std::size_t row) {
    removed_[row] = 1;
    ++removedCount_;
    const std::size_t s = slotOfRow_[row];
    skip_[s] = s + 1;  // the sentinel ending each group is never removed
}

void DuplicateRemoval::run(const Ask& ask, const AtPosition& atPosition) {
    const std::size_t total = entries_.size();
    std::size_t position = 0;       // the current entry's position in the shrinking list
    std::uint64_t comparisons = 0;  // what a pair-wise scan would have counted
    for (std::size_t a = 0; a < total; ++a) {
        if (removed_[a]) continue;
        const std::size_t count = total - removedCount_;
        if (position + 1 >= count) break;
        if (atPosition) atPosition(position, comparisons, count);
        bool firstRemoved = false;
        // The later entries of the same address, in list order; all others differ in key.
        for (std::size_t s = nextAlive(slotOfRow_[a] + 1); rowOfSlot_[s] != kSentinel; s = nextAlive(s + 1)) {
            const std::size_t b = rowOfSlot_[s];
            const std::string& first = entries_[a];
            const std::string& second = entries_[b];
            DuplicateAnswer answer = first == second ? DuplicateAnswer::DeleteFirst : ask(first, second);
            if (answer == DuplicateAnswer::DeleteFirst) {
                remove(a);
                firstRemoved = true;
                break;
            }
            if (answer == DuplicateAnswer::DeleteSecond) remove(b);
        }
        // The scan of one position compares it with every later entry.
        comparisons += total - removedCount_ - 1 - position;
        if (!firstRemoved) ++position;
    }
}

}  // namespace qc::addresses
