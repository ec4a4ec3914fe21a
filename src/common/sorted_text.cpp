/*
 * Sorts index numbers by folded key instead of moving strings during the sort; keys and entries
 * stay aligned by index until the end.
 */
#include "common/sorted_text.h"

#include <numeric>

namespace qc {

void sortNoCase(std::vector<std::string>& entries) {
    const std::size_t n = entries.size();
    std::vector<std::u32string> keys(n);
    for (std::size_t i = 0; i < n; ++i) keys[i] = foldKey(entries[i]);
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<std::string> sorted;
    sorted.reserve(n);
    // order is a permutation, so each string is moved out exactly once.
    for (std::size_t i : order) sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
}

}  // namespace qc
