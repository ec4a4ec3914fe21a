#pragma once
// Macro replacement: the recipient's name and address and the sender's
// details put into the subject and body of each mail.
#include <string>

#include "common/views.h"
#include "merge/field_macros.h"

namespace qc::sending {

// The text with the seven macro tokens replaced, in their fixed order, for the
// recipient's address entry. The tokens and values are read from the settings
// at each call; an empty token leaves its macro off.
// escape, when given, is applied to each value.
std::string ExpandMacros(const std::string& text, const std::string& entry, const SettingsView& settings,
                         merge::ValueEscape escape = nullptr);

}  // namespace qc::sending
