#pragma once
// Where the settings controls go for a given size of the settings container:
// the fields follow its width, the controls of the body page its height too.
#include <optional>
#include <string_view>
#include <vector>

namespace qc::config {

struct Placement {
    std::string_view control;
    std::optional<int> left, top, width, height;  // unset: left as it is
};

std::vector<Placement> settingsPlacements(int containerWidth, int containerHeight);

}  // namespace qc::config
