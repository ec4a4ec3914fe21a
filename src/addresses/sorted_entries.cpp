/*
 * Searches sorted entry lists by halving, and merges into them or removes from them in a single
 * pass, reporting where old rows went so that state kept by row can follow.
 */
#include "addresses/sorted_entries.h"

#include <algorithm>

#include "common/sorted_text.h"
#include "common/text.h"

namespace qc::addresses {

bool holdsEqual(const Entries& sorted, const std::string& entry) {
    return std::binary_search(sorted.begin(), sorted.end(), entry, LessNoCase{});
}

// Merging {C, b} into {a, c} gives a, b, c, C, with newRow {0, 2}.
void mergeEntries(Entries& sorted, Entries additions, std::vector<std::size_t>* newRow) {
    sortNoCase(additions);
    Entries out;
    out.reserve(sorted.size() + additions.size());
    if (newRow) newRow->assign(sorted.size(), 0);
    const LessNoCase less;
    std::size_t a = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // Additions that sort before this old entry; equal ones go after it.
        while (a < additions.size() && less(additions[a], sorted[i]))
            out.push_back(std::move(additions[a++]));
        if (newRow) (*newRow)[i] = out.size();
        out.push_back(std::move(sorted[i]));
    }
    while (a < additions.size()) out.push_back(std::move(additions[a++]));
    sorted = std::move(out);
}

// Rows beyond the end of a shorter mask are kept. Marking only row 1 of four gives newRow {0, 0,
// 1, 2}.
void removeMarked(Entries& entries, const std::vector<char>& remove, std::vector<std::size_t>* newRow) {
    if (newRow) newRow->assign(entries.size(), 0);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i < remove.size() && remove[i]) continue;
        if (newRow) (*newRow)[i] = kept;
        // The test avoids moving a string onto itself, which could lose its text.
        if (kept != i) entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.resize(kept);
}

// 5000 rows with divisor 512 give 9; the result is at least 1, so callers can divide by it.
std::size_t refreshStep(std::size_t n, std::size_t divisor) {
    const std::size_t step = n / divisor;
    return step >= 2 ? step : 1;
}

}  // namespace qc::addresses
