#pragma once
// Every setting by its name, "Section.Key" after its place in the settings
// file, and the type of its value. Code reads a setting through these, so a
// mistyped name or a value read as the wrong type does not compile; the
// settings table is made of the same constants.
#include <string>

#include "common/setting.h"

namespace qc::setting {

namespace Mail {
inline constexpr Setting<std::string> Server{"Mail.Server"};
inline constexpr Setting<std::string> FromName{"Mail.FromName"};
inline constexpr Setting<std::string> FromMail{"Mail.FromMail"};
inline constexpr Setting<std::string> Organization{"Mail.Organization"};
inline constexpr Setting<std::string> Sender{"Mail.Sender"};
inline constexpr Setting<std::string> ReplyTo{"Mail.ReplyTo"};
inline constexpr Setting<long> Security{"Mail.Security"};
inline constexpr Setting<std::string> User{"Mail.User"};
// The sign-in with the provider (OAuth2) in place of a password.
inline constexpr Setting<long> Login{"Mail.Login"};
inline constexpr Setting<long> Provider{"Mail.Provider"};
inline constexpr Setting<std::string> Tenant{"Mail.Tenant"};
inline constexpr Setting<std::string> AuthUrl{"Mail.AuthUrl"};
inline constexpr Setting<std::string> TokenUrl{"Mail.TokenUrl"};
inline constexpr Setting<std::string> DeviceUrl{"Mail.DeviceUrl"};
inline constexpr Setting<std::string> Scope{"Mail.Scope"};
inline constexpr Setting<std::string> ClientId{"Mail.ClientId"};
inline constexpr Setting<std::string> ClientSecret{"Mail.ClientSecret"};
}  // namespace Mail

namespace Insert {
inline constexpr Setting<long> DateFormat{"Insert.DateFormat"};
inline constexpr Setting<long> TimeFormat{"Insert.TimeFormat"};
inline constexpr Setting<long> BarLength{"Insert.BarLength"};
inline constexpr Setting<std::string> BarChar{"Insert.BarChar"};
}  // namespace Insert

namespace Font {
inline constexpr Setting<std::string> Name{"Font.Name"};
inline constexpr Setting<long> Size{"Font.Size"};
inline constexpr Setting<bool> Bold{"Font.Bold"};
inline constexpr Setting<bool> Italic{"Font.Italic"};
inline constexpr Setting<bool> Wordwrap{"Font.Wordwrap"};
}  // namespace Font

namespace Send {
inline constexpr Setting<bool> Backup{"Send.Backup"};
inline constexpr Setting<bool> Simulate{"Send.Simulate"};
inline constexpr Setting<bool> AutoLogout{"Send.AutoLogout"};
inline constexpr Setting<bool> Duplicates{"Send.Duplicates"};
inline constexpr Setting<long> Priority{"Send.Priority"};
inline constexpr Setting<bool> KeepConnection{"Send.KeepConnection"};
inline constexpr Setting<long> MailsPerSession{"Send.MailsPerSession"};
inline constexpr Setting<long> MaxPerMinute{"Send.MaxPerMinute"};
inline constexpr Setting<long> MaxPerDay{"Send.MaxPerDay"};
inline constexpr Setting<bool> SkipRefused{"Send.SkipRefused"};
inline constexpr Setting<long> RetryMinutes{"Send.RetryMinutes"};
inline constexpr Setting<long> ContinueAfterLimitMinutes{"Send.ContinueAfterLimitMinutes"};
inline constexpr Setting<bool> Unsubscribe{"Send.Unsubscribe"};
inline constexpr Setting<std::string> UnsubscribeUrl{"Send.UnsubscribeUrl"};
inline constexpr Setting<std::string> DoNotMail{"Send.DoNotMail"};
}  // namespace Send

namespace Program {
inline constexpr Setting<bool> ShowHints{"Program.ShowHints"};
inline constexpr Setting<bool> KeepLog{"Program.KeepLog"};
}  // namespace Program

namespace Macro {
inline constexpr Setting<bool> UseMacros{"Macro.UseMacros"};
inline constexpr Setting<std::string> FromName{"Macro.FromName"};
inline constexpr Setting<std::string> FromMail{"Macro.FromMail"};
inline constexpr Setting<std::string> Organization{"Macro.Organization"};
inline constexpr Setting<std::string> Sender{"Macro.Sender"};
inline constexpr Setting<std::string> ReplyTo{"Macro.ReplyTo"};
inline constexpr Setting<std::string> ToMail{"Macro.ToMail"};
inline constexpr Setting<std::string> ToName{"Macro.ToName"};
inline constexpr Setting<std::string> ToDefault{"Macro.ToDefault"};
inline constexpr Setting<std::string> Unsubscribe{"Macro.Unsubscribe"};
}  // namespace Macro

}  // namespace qc::setting
