/*
 * Converts stored values into ones a control can take: out-of-range input is clamped, replaced by
 * a default or answered with -1 for no entry. The functions keep no state, and the two caption
 * functions undo each other for captions the program itself has doubled.
 */
#include "config/display_rules.h"

#include <algorithm>

#include "common/text.h"

namespace qc::config {
namespace {

int findNoCase(const std::vector<std::string>& entries, const std::string& name) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (equalNoCase(entries[i], name)) return static_cast<int>(i);
    return -1;
}

}  // namespace

int barPosition(long stored) {
    // Clamping happens while the value is still a long, so the narrowing to int cannot change it.
    return static_cast<int>(std::clamp<long>(stored, kBarMin, kBarMax));
}

int listIndexOrNone(long index, int count) {
    return index >= 0 && index < count ? static_cast<int>(index) : -1;
}

long usableFontSize(long stored) {
    return stored >= 1 && stored <= kLargestFontSize ? stored : kDefaultFontSize;
}

int sizeListIndex(long size) {
    // Size 5 gives entry 0 and size 18 entry 13.
    return size >= kSizeListFirst && size <= kSizeListLast ? static_cast<int>(size - kSizeListFirst) : -1;
}

FontChoice chooseFont(const std::vector<std::string>& entries, const std::string& stored,
                      const std::string& fallback) {
    const int index = findNoCase(entries, stored);
    if (index >= 0) return {stored, index};
    return {fallback, findNoCase(entries, fallback)};
}

std::string captionForDisplay(std::string_view caption) {
    std::string shown;
    for (char c : caption) {
        if (c == '&') shown += '&';
        shown += c;
    }
    return shown;
}

std::string captionFromDisplay(std::string_view shown) {
    std::string caption;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        caption += shown[i];
        // Skips the second "&" of a pair, so "A && B" gives "A & B"; a single "&" is kept.
        if (shown[i] == '&' && i + 1 < shown.size() && shown[i + 1] == '&') ++i;
    }
    return caption;
}

}  // namespace qc::config
