#pragma once
// Searches of the group list by address and by text.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qc::addresses {

// For each exclusion entry in turn, the first group entry in list order with
// the same address that is still there is removed: one group entry per
// exclusion entry. Returns the removed rows marked.
std::vector<char> excludedRows(const std::vector<std::string>& group,
                               const std::vector<std::string>& exclusion);

// The first entry naming the same address as text.
std::optional<std::size_t> findAddress(const std::vector<std::string>& entries, const std::string& text);

// The first entry holding text anywhere, without regard to letter case.
std::optional<std::size_t> findText(const std::vector<std::string>& entries, const std::string& text);

}  // namespace qc::addresses
