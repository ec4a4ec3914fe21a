#pragma once
// The order both address lists keep: ascending by the whole text without
// regard to letter case; a new entry goes after the entries equal to it.
#include <cstddef>
#include <string>
#include <vector>

namespace qc::addresses {

using Entries = std::vector<std::string>;

// Sorting entries read from a file and the row of a new entry are
// qc::sortNoCase and qc::insertPositionNoCase (common/sorted_text.h).

// Whether the sorted list holds an entry equal to this one without regard to case.
bool holdsEqual(const Entries& sorted, const std::string& entry);

// Merges sorted additions into a sorted list as if each had been inserted
// in turn. newRow[i] receives the row that old row i moves to.
void mergeEntries(Entries& sorted, Entries additions, std::vector<std::size_t>* newRow = nullptr);

// Removes the rows marked in remove; newRow[i] receives the new row of a
// kept old row i (unspecified for removed rows).
void removeMarked(Entries& entries, const std::vector<char>& remove,
                  std::vector<std::size_t>* newRow = nullptr);

// Refresh step of a long list operation: n / divisor when that is 2 or more, else 1.
std::size_t refreshStep(std::size_t n, std::size_t divisor);

}  // namespace qc::addresses
