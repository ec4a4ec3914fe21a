#include "config/settings_table.h"

#include <stdexcept>

namespace qc::config {

using enum Holder;

const std::array<SettingDef, kSettingCount> kSettingsTable{{
    {setting::Mail::Server, "", "sServer", Field},
    {setting::Mail::FromName, "", "sFrom", Field},
    {setting::Mail::FromMail, "", "sMail", Field},
    {setting::Mail::Organization, "", "sOrganization", Field},
    {setting::Mail::Sender, "", "sSender", Field},
    {setting::Mail::ReplyTo, "", "sReply", Field},
    {setting::Mail::Security, "0", "sSecurity", ListIndex},
    {setting::Mail::User, "", "sUser", Field},
    {setting::Mail::Login, "0", "sLogin", ListIndex},
    {setting::Mail::Provider, "0", "sProvider", ListIndex},
    {setting::Mail::Tenant, "organizations", "sTenant", Field},
    {setting::Mail::AuthUrl, "", "sAuthUrl", Field},
    {setting::Mail::TokenUrl, "", "sTokenUrl", Field},
    {setting::Mail::DeviceUrl, "", "sDeviceUrl", Field},
    {setting::Mail::Scope, "", "sScope", Field},
    {setting::Mail::ClientId, "", "sClientId", Field},
    {setting::Mail::ClientSecret, "", "sClientSecret", Field},
    {setting::Insert::DateFormat, "0", "sDateFormat", ListIndex},
    {setting::Insert::TimeFormat, "0", "sTimeFormat", ListIndex},
    {setting::Insert::BarLength, "20", "sBar", TrackBar},
    {setting::Insert::BarChar, "-", "sBarChar", Caption},
    {setting::Font::Name, "Arial", "sFonts", PreviewFontName},
    {setting::Font::Size, "8", "sSize", PreviewFontSize},
    {setting::Font::Bold, "0", "sBold", CheckBox},
    {setting::Font::Italic, "0", "sItalic", CheckBox},
    {setting::Font::Wordwrap, "0", "sWordwrap", CheckBox},
    {setting::Send::Backup, "1", "sBackup", CheckBox},
    {setting::Send::Simulate, "0", "sSimulate", CheckBox},
    {setting::Send::AutoLogout, "0", "sLogout", CheckBox},
    {setting::Send::Duplicates, "0", "sDupRecip", CheckBox},
    {setting::Send::Priority, "1", "sPriority", ListIndex},
    {setting::Send::KeepConnection, "1", "sKeepConnection", CheckBox},
    {setting::Send::MailsPerSession, "100", "sMailsPerSession", SpinBox},
    {setting::Send::MaxPerMinute, "0", "sMaxPerMinute", SpinBox},
    {setting::Send::MaxPerDay, "0", "sMaxPerDay", SpinBox},
    {setting::Send::SkipRefused, "0", "sSkipRefused", CheckBox},
    {setting::Send::RetryMinutes, "0", "sRetryMinutes", SpinBox},
    {setting::Send::ContinueAfterLimitMinutes, "0", "sContinueAfterLimit", SpinBox},
    {setting::Send::Unsubscribe, "0", "sUnsubscribe", CheckBox},
    {setting::Send::UnsubscribeUrl, "", "sUnsubscribeUrl", Field},
    {setting::Send::DoNotMail, "Quillcast.qcx", "sDoNotMail", Field},
    {setting::Program::ShowHints, "1", "sHints", CheckBox},
    {setting::Program::KeepLog, "1", "sKeepLog", CheckBox},
    {setting::Macro::UseMacros, "1", "sUseMacros", CheckBox},
    {setting::Macro::FromName, "{fn}", "sMacroFromName", Field},
    {setting::Macro::FromMail, "{fm}", "sMacroFromMail", Field},
    {setting::Macro::Organization, "{o}", "sMacroOrganization", Field},
    {setting::Macro::Sender, "{s}", "sMacroSender", Field},
    {setting::Macro::ReplyTo, "{r}", "sMacroReplyTo", Field},
    {setting::Macro::ToMail, "{tm}", "sMacroToMail", Field},
    {setting::Macro::ToName, "{tn}", "sMacroToName", Field},
    {setting::Macro::ToDefault, "Member", "sMacroToDefault", Field},
    {setting::Macro::Unsubscribe, "{un}", "sMacroUnsubscribe", Field},
}};

std::string settingName(const SettingDef& def) {
    return std::string(def.name);
}

// Walks the table from the top and stops at the first equal name, so a second row of the same name
// would never be found.
int findSetting(std::string_view name) {
    for (std::size_t i = 0; i < kSettingsTable.size(); ++i) {
        if (kSettingsTable[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

std::size_t settingIndex(std::string_view name) {
    const int i = findSetting(name);
    // The test comes before the cast, because -1 as std::size_t would be a huge index far past the
    // table's end.
    if (i < 0) throw std::invalid_argument("Unknown setting " + std::string(name));
    return static_cast<std::size_t>(i);
}

}  // namespace qc::config
