#include "sending/macros.h"

#include "addresses/address_entry.h"

namespace qc::sending {

std::string ExpandMacros(const std::string& text, const std::string& entry, const SettingsView& settings) {
    if (text.empty()) return text;
    // Each replacement works on the result of the one before, so a value may
    // bring in the token of a later macro but not of an earlier one.
    const std::pair<const char*, std::string> macros[] = {
        {"Macro.ToName", addresses::EntryName(entry, settings.text("Macro.ToDefault"))},
        {"Macro.ToMail", addresses::EntryMail(entry)},
        {"Macro.FromName", settings.text("Mail.FromName")},
        {"Macro.FromMail", settings.text("Mail.FromMail")},
        {"Macro.Organization", settings.text("Mail.Organization")},
        {"Macro.ReplyTo", settings.text("Mail.ReplyTo")},
        {"Macro.Sender", settings.text("Mail.Sender")},
    };
    std::string result = text;
    for (const auto& [token, value] : macros) {
        const std::string find = settings.text(token);
        if (!find.empty()) result = addresses::ReplaceAll(result, find, value);
    }
    return result;
}

}  // namespace qc::sending
