#include "config/settings_table.h"

#include <stdexcept>

namespace qc::config {

using enum SettingType;
using enum Holder;

const std::array<SettingDef, kSettingCount> kSettingsTable{{
    {"Mail", "Server", Text, "", "sServer", Field},
    {"Mail", "FromName", Text, "", "sFrom", Field},
    {"Mail", "FromMail", Text, "", "sMail", Field},
    {"Mail", "Organization", Text, "", "sOrganization", Field},
    {"Mail", "Sender", Text, "", "sSender", Field},
    {"Mail", "ReplyTo", Text, "", "sReply", Field},
    {"Mail", "Security", Integer, "0", "sSecurity", ListIndex},
    {"Mail", "User", Text, "", "sUser", Field},
    {"Insert", "DateFormat", Integer, "0", "sDateFormat", ListIndex},
    {"Insert", "TimeFormat", Integer, "0", "sTimeFormat", ListIndex},
    {"Insert", "BarLength", Integer, "20", "sBar", TrackBar},
    {"Insert", "BarChar", Text, "-", "sBarChar", Caption},
    {"Font", "Name", Text, "Arial", "sFonts", PreviewFontName},
    {"Font", "Size", Integer, "8", "sSize", PreviewFontSize},
    {"Font", "Bold", Boolean, "0", "sBold", CheckBox},
    {"Font", "Italic", Boolean, "0", "sItalic", CheckBox},
    {"Font", "Wordwrap", Boolean, "0", "sWordwrap", CheckBox},
    {"Send", "Backup", Boolean, "1", "sBackup", CheckBox},
    {"Send", "Simulate", Boolean, "0", "sSimulate", CheckBox},
    {"Send", "AutoLogout", Boolean, "0", "sLogout", CheckBox},
    {"Send", "Duplicates", Boolean, "0", "sDupRecip", CheckBox},
    {"Send", "Priority", Integer, "1", "sPriority", ListIndex},
    {"Send", "KeepConnection", Boolean, "1", "sKeepConnection", CheckBox},
    {"Send", "MailsPerSession", Integer, "100", "sMailsPerSession", SpinBox},
    {"Send", "MaxPerMinute", Integer, "0", "sMaxPerMinute", SpinBox},
    {"Send", "SkipRefused", Boolean, "0", "sSkipRefused", CheckBox},
    {"Send", "RetryMinutes", Integer, "0", "sRetryMinutes", SpinBox},
    {"Program", "ShowHints", Boolean, "1", "sHints", CheckBox},
    {"Program", "KeepLog", Boolean, "1", "sKeepLog", CheckBox},
    {"Macro", "UseMacros", Boolean, "1", "sUseMacros", CheckBox},
    {"Macro", "FromName", Text, "{fn}", "sMacroFromName", Field},
    {"Macro", "FromMail", Text, "{fm}", "sMacroFromMail", Field},
    {"Macro", "Organization", Text, "{o}", "sMacroOrganization", Field},
    {"Macro", "Sender", Text, "{s}", "sMacroSender", Field},
    {"Macro", "ReplyTo", Text, "{r}", "sMacroReplyTo", Field},
    {"Macro", "ToMail", Text, "{tm}", "sMacroToMail", Field},
    {"Macro", "ToName", Text, "{tn}", "sMacroToName", Field},
    {"Macro", "ToDefault", Text, "Member", "sMacroToDefault", Field},
}};

std::string settingName(const SettingDef& def) {
    std::string name(def.section);
    name += '.';
    name += def.key;
    return name;
}

int findSetting(std::string_view name) {
    for (std::size_t i = 0; i < kSettingsTable.size(); ++i) {
        const SettingDef& d = kSettingsTable[i];
        if (name.size() == d.section.size() + 1 + d.key.size() && name.starts_with(d.section) &&
            name[d.section.size()] == '.' && name.ends_with(d.key))
            return static_cast<int>(i);
    }
    return -1;
}

std::size_t settingIndex(std::string_view name) {
    const int i = findSetting(name);
    if (i < 0) throw std::invalid_argument("Unknown setting " + std::string(name));
    return static_cast<std::size_t>(i);
}

}  // namespace qc::config
