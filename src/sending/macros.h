#pragma once
// Macro replacement: the recipient's name and address and the sender's
// details put into the subject and body of each mail.
#include <string>
#include <utility>
#include <vector>

#include "common/views.h"
#include "merge/field_macros.h"

namespace qc::sending {

// The macros' tokens and the sender's values as the settings hold them, read
// once for all the texts of a mail.
struct MacroSet {
    std::string toName, toMail;  // the recipient's two tokens
    std::string toDefault;       // the name of an entry that gives none
    // The sender's macros in their fixed order: token and value.
    std::vector<std::pair<std::string, std::string>> sender;
};
MacroSet macroSet(const SettingsView& settings);

// The text with the seven macro tokens replaced, in their fixed order, for the
// recipient's address entry. The tokens and values are read from the settings
// (macroSet); an empty token leaves its macro off.
// escape, when given, is applied to each value.
std::string ExpandMacros(const std::string& text, const std::string& entry, const SettingsView& settings,
                         merge::ValueEscape escape = nullptr);
// The same with the tokens and values read before.
std::string ExpandMacros(const std::string& text, const std::string& entry, const MacroSet& macros,
                         merge::ValueEscape escape = nullptr);

}  // namespace qc::sending
