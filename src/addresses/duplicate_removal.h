#pragma once
// Remove duplicates: every pair of entries that name the same address is
// looked at in the order of a pair-wise scan of the list (each entry against
// every later one), but only pairs of equal keys cost anything: keys are
// computed once and entries grouped by key.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qc::addresses {

enum class DuplicateAnswer {
    DeleteFirst,   // Yes: the earlier entry of the pair goes
    DeleteSecond,  // No: the later entry goes
    KeepBoth,      // Cancel: both stay; the pair is not asked again in this run
};

class DuplicateRemoval {
public:
    explicit DuplicateRemoval(const std::vector<std::string>& entries);

    // Asked for a pair whose keys are equal and whose texts differ.
    using Ask = std::function<DuplicateAnswer(const std::string& first, const std::string& second)>;
    // Called once for each position of the scan: the position in the
    // shrinking list, the comparisons a pair-wise scan has made so far and
    // the current number of entries.
    using AtPosition =
        std::function<void(std::size_t position, std::uint64_t comparisons, std::size_t count)>;

    void run(const Ask& ask, const AtPosition& atPosition = {});

    // Marks the removed rows of the list given at construction.
    const std::vector<char>& removed() const { return removed_; }
    std::size_t removedCount() const { return removedCount_; }

private:
    void remove(std::size_t row);
    std::size_t nextAlive(std::size_t slot);

    const std::vector<std::string>& entries_;
    std::vector<char> removed_;
    std::size_t removedCount_ = 0;
    std::vector<std::size_t> slotOfRow_;  // each row's slot in its key group
    std::vector<std::size_t>
        rowOfSlot_;  // the row of a slot; groups lie one after another, each ended by a sentinel
    std::vector<std::size_t> skip_;  // toward the next slot still alive (path-compressed)
};

}  // namespace qc::addresses
