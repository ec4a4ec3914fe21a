#pragma once
#include <string>

namespace qc::app {

// The credits of the about window, line by line.
std::string aboutCredits();

}  // namespace qc::app
