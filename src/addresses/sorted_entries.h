#pragma once
// The order both address lists keep: ascending by the whole text without
// regard to letter case; a new entry goes after the entries equal to it.
#include <cstddef>
#include <string>
#include <vector>

namespace qc::addresses {

using Entries = std::vector<std::string>;

// Sorts entries read from a file; equal entries keep their file order, as
// if each had been put at its sorted position in turn.
void sortEntries(Entries& entries);

// Where a new entry goes: after every entry equal to it.
std::size_t insertPosition(const Entries& sorted, const std::string& entry);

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
