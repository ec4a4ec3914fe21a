#pragma once
// How loaded settings are brought into the controls that show them.
#include <string>
#include <string_view>
#include <vector>

namespace qc::config {

inline constexpr int kBarMin = 10;
inline constexpr int kBarMax = 80;
inline constexpr int kSizeListFirst = 5;  // the size list offers 5 to 18 points
inline constexpr int kSizeListLast = 18;
inline constexpr long kDefaultFontSize = 8;
// The largest size a font may be given; larger sizes, and sizes below one
// point, cannot be drawn and give the default size.
inline constexpr long kLargestFontSize = 1638;

// The track bar keeps its position within 10 to 80.
int barPosition(long stored);
// The entry to select in a list of count entries, -1 when the index is outside it.
int listIndexOrNone(long index, int count);
// The point size the preview takes for a stored size.
long usableFontSize(long stored);
// The entry of the size list for a size, -1 for a size outside 5 to 18.
int sizeListIndex(long size);

struct FontChoice {
    std::string name;  // the preview's font name
    int index = -1;    // the entry selected in the font list, -1 for none
};
// The stored name when the list holds it (compared without regard to case),
// otherwise the fallback; with the entry of that name, if any.
FontChoice chooseFont(const std::vector<std::string>& entries, const std::string& stored,
                      const std::string& fallback);

// A button caption shows "&" as itself, not as a shortcut mark.
std::string captionForDisplay(std::string_view caption);
std::string captionFromDisplay(std::string_view shown);

}  // namespace qc::config
