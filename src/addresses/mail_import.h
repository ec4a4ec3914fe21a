#pragma once
// Sender addresses from saved mail: every line that begins with "from:" in
// any letter case gives one entry, the rest of the line trimmed (possibly
// empty). Headers and body are not told apart, nothing is decoded.
#include <string>
#include <string_view>
#include <vector>

namespace qc::addresses {

std::vector<std::string> fromLineEntries(std::string_view mailText);

}  // namespace qc::addresses
