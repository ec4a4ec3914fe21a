#include "sending/macros.h"

#include "addresses/address_entry.h"
#include "config/setting_names.h"

namespace qc::sending {

MacroSet macroSet(const SettingsView& settings) {
    MacroSet macros;
    macros.toName = settings.text(setting::Macro::ToName);
    macros.toMail = settings.text(setting::Macro::ToMail);
    macros.toDefault = settings.text(setting::Macro::ToDefault);
    for (const auto& [token, value] : {std::pair{setting::Macro::FromName, setting::Mail::FromName},
                                       std::pair{setting::Macro::FromMail, setting::Mail::FromMail},
                                       std::pair{setting::Macro::Organization, setting::Mail::Organization},
                                       std::pair{setting::Macro::ReplyTo, setting::Mail::ReplyTo},
                                       std::pair{setting::Macro::Sender, setting::Mail::Sender}})
        macros.sender.emplace_back(settings.text(token), settings.text(value));
    return macros;
}

std::string ExpandMacros(const std::string& text, const std::string& entry, const SettingsView& settings,
                         merge::ValueEscape escape) {
    if (text.empty()) return text;
    return ExpandMacros(text, entry, macroSet(settings), escape);
}

std::string ExpandMacros(const std::string& text, const std::string& entry, const MacroSet& macros,
                         merge::ValueEscape escape) {
    if (text.empty()) return text;
    // Each replacement works on the result of the one before, so a value may
    // bring in the token of a later macro but not of an earlier one.
    std::string result = text;
    const auto replace = [&](const std::string& find, const std::string& value) {
        if (!find.empty()) result = addresses::ReplaceAll(result, find, escape ? escape(value) : value);
    };
    replace(macros.toName, addresses::EntryName(entry, macros.toDefault));
    replace(macros.toMail, addresses::EntryMail(entry));
    for (const auto& [token, value] : macros.sender) replace(token, value);
    return result;
}

}  // namespace qc::sending
