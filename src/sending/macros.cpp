#include "sending/macros.h"

#include "addresses/address_entry.h"
#include "config/setting_names.h"

namespace qc::sending {

std::string ExpandMacros(const std::string& text, const std::string& entry, const SettingsView& settings,
                         merge::ValueEscape escape) {
    if (text.empty()) return text;
    // Each replacement works on the result of the one before, so a value may
    // bring in the token of a later macro but not of an earlier one.
    const std::pair<Setting<std::string>, std::string> macros[] = {
        {setting::Macro::ToName, addresses::EntryName(entry, settings.text(setting::Macro::ToDefault))},
        {setting::Macro::ToMail, addresses::EntryMail(entry)},
        {setting::Macro::FromName, settings.text(setting::Mail::FromName)},
        {setting::Macro::FromMail, settings.text(setting::Mail::FromMail)},
        {setting::Macro::Organization, settings.text(setting::Mail::Organization)},
        {setting::Macro::ReplyTo, settings.text(setting::Mail::ReplyTo)},
        {setting::Macro::Sender, settings.text(setting::Mail::Sender)},
    };
    std::string result = text;
    for (const auto& [token, value] : macros) {
        const std::string find = settings.text(token);
        if (!find.empty()) result = addresses::ReplaceAll(result, find, escape ? escape(value) : value);
    }
    return result;
}

}  // namespace qc::sending
