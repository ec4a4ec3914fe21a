#pragma once
// The attachment list keeps its paths in ascending order without regard to
// letter case; a new path goes after the paths equal to it.
#include <algorithm>
#include <string>
#include <vector>

#include "common/text.h"

namespace qc::message {

inline std::size_t attachmentPosition(const std::vector<std::string>& paths, const std::string& path) {
    return static_cast<std::size_t>(std::upper_bound(paths.begin(), paths.end(), path, LessNoCase{}) -
                                    paths.begin());
}

// The order that adding the paths one by one would give.
inline void sortAttachments(std::vector<std::string>& paths) {
    std::stable_sort(paths.begin(), paths.end(), LessNoCase{});
}

}  // namespace qc::message
