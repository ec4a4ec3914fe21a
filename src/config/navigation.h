#pragma once
// The settings pages in the order of their buttons, with the header each
// shows.
#include <array>

namespace qc::config {

struct NavigationEntry {
    const char* button;
    const char* caption;
    const char* header;
    const char* page;
};

inline constexpr std::array<NavigationEntry, 6> kNavigation{{
    {"snMailSending", "Mail Send", "Mail Sending settings", "stMailSending"},
    {"snSend", "Send", "Send settings", "stSend"},
    {"snMacroReplacement", "Macros", "Macro Replacement settings", "stMacroReplacement"},
    {"snTextInsert", "Text Insert", "Text Insertion formats", "stTextInsert"},
    {"snProgram", "Program", "Program settings", "stProgram"},
    {"snMessageBody", "Body", "Message Body settings", "stMessageBody"},
}};

}  // namespace qc::config
