#include "config/settings_table.h"

#include <stdexcept>

namespace qc::config {

using enum SettingType;
using enum Holder;

const std::array<SettingDef, kSettingCount> kSettingsTable{{
    {setting::Mail::Server, Text, "", "sServer", Field},
    {setting::Mail::FromName, Text, "", "sFrom", Field},
    {setting::Mail::FromMail, Text, "", "sMail", Field},
    {setting::Mail::Organization, Text, "", "sOrganization", Field},
    {setting::Mail::Sender, Text, "", "sSender", Field},
    {setting::Mail::ReplyTo, Text, "", "sReply", Field},
    {setting::Mail::Security, Integer, "0", "sSecurity", ListIndex},
    {setting::Mail::User, Text, "", "sUser", Field},
    {setting::Mail::Login, Integer, "0", "sLogin", ListIndex},
    {setting::Mail::Provider, Integer, "0", "sProvider", ListIndex},
    {setting::Mail::Tenant, Text, "organizations", "sTenant", Field},
    {setting::Mail::AuthUrl, Text, "", "sAuthUrl", Field},
    {setting::Mail::TokenUrl, Text, "", "sTokenUrl", Field},
    {setting::Mail::DeviceUrl, Text, "", "sDeviceUrl", Field},
    {setting::Mail::Scope, Text, "", "sScope", Field},
    {setting::Mail::ClientId, Text, "", "sClientId", Field},
    {setting::Mail::ClientSecret, Text, "", "sClientSecret", Field},
    {setting::Insert::DateFormat, Integer, "0", "sDateFormat", ListIndex},
    {setting::Insert::TimeFormat, Integer, "0", "sTimeFormat", ListIndex},
    {setting::Insert::BarLength, Integer, "20", "sBar", TrackBar},
    {setting::Insert::BarChar, Text, "-", "sBarChar", Caption},
    {setting::Font::Name, Text, "Arial", "sFonts", PreviewFontName},
    {setting::Font::Size, Integer, "8", "sSize", PreviewFontSize},
    {setting::Font::Bold, Boolean, "0", "sBold", CheckBox},
    {setting::Font::Italic, Boolean, "0", "sItalic", CheckBox},
    {setting::Font::Wordwrap, Boolean, "0", "sWordwrap", CheckBox},
    {setting::Send::Backup, Boolean, "1", "sBackup", CheckBox},
    {setting::Send::Simulate, Boolean, "0", "sSimulate", CheckBox},
    {setting::Send::AutoLogout, Boolean, "0", "sLogout", CheckBox},
    {setting::Send::Duplicates, Boolean, "0", "sDupRecip", CheckBox},
    {setting::Send::Priority, Integer, "1", "sPriority", ListIndex},
    {setting::Send::KeepConnection, Boolean, "1", "sKeepConnection", CheckBox},
    {setting::Send::MailsPerSession, Integer, "100", "sMailsPerSession", SpinBox},
    {setting::Send::MaxPerMinute, Integer, "0", "sMaxPerMinute", SpinBox},
    {setting::Send::MaxPerDay, Integer, "0", "sMaxPerDay", SpinBox},
    {setting::Send::SkipRefused, Boolean, "0", "sSkipRefused", CheckBox},
    {setting::Send::RetryMinutes, Integer, "0", "sRetryMinutes", SpinBox},
    {setting::Send::ContinueAfterLimitMinutes, Integer, "0", "sContinueAfterLimit", SpinBox},
    {setting::Send::Unsubscribe, Boolean, "0", "sUnsubscribe", CheckBox},
    {setting::Send::UnsubscribeUrl, Text, "", "sUnsubscribeUrl", Field},
    {setting::Send::DoNotMail, Text, "Quillcast.qcx", "sDoNotMail", Field},
    {setting::Program::ShowHints, Boolean, "1", "sHints", CheckBox},
    {setting::Program::KeepLog, Boolean, "1", "sKeepLog", CheckBox},
    {setting::Macro::UseMacros, Boolean, "1", "sUseMacros", CheckBox},
    {setting::Macro::FromName, Text, "{fn}", "sMacroFromName", Field},
    {setting::Macro::FromMail, Text, "{fm}", "sMacroFromMail", Field},
    {setting::Macro::Organization, Text, "{o}", "sMacroOrganization", Field},
    {setting::Macro::Sender, Text, "{s}", "sMacroSender", Field},
    {setting::Macro::ReplyTo, Text, "{r}", "sMacroReplyTo", Field},
    {setting::Macro::ToMail, Text, "{tm}", "sMacroToMail", Field},
    {setting::Macro::ToName, Text, "{tn}", "sMacroToName", Field},
    {setting::Macro::ToDefault, Text, "Member", "sMacroToDefault", Field},
    {setting::Macro::Unsubscribe, Text, "{un}", "sMacroUnsubscribe", Field},
}};

std::string settingName(const SettingDef& def) {
    return std::string(def.name);
}

int findSetting(std::string_view name) {
    for (std::size_t i = 0; i < kSettingsTable.size(); ++i) {
        if (kSettingsTable[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

std::size_t settingIndex(std::string_view name) {
    const int i = findSetting(name);
    if (i < 0) throw std::invalid_argument("Unknown setting " + std::string(name));
    return static_cast<std::size_t>(i);
}

}  // namespace qc::config
