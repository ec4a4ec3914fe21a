#pragma once
// The order the program's lists keep (addresses, attachments): ascending by the
// whole text without regard to letter case; a new entry goes after the entries
// equal to it.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "common/text.h"

namespace qc {

// Sorts entries in that order; equal entries keep their order, as if each had
// been put at its sorted position in turn. Each entry is folded once.
void sortNoCase(std::vector<std::string>& entries);

// Where a new entry goes in a sorted list: after every entry equal to it.
inline std::size_t insertPositionNoCase(const std::vector<std::string>& sorted, const std::string& entry) {
    return static_cast<std::size_t>(std::upper_bound(sorted.begin(), sorted.end(), entry, LessNoCase{}) -
                                    sorted.begin());
}

}  // namespace qc
