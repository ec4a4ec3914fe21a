#pragma once
// The name of every setting, "Section.Key" after its place in the settings
// file. Code reads a setting through these names, so a mistyped one does not
// compile; the settings table is made of the same names.
namespace qc::setting {

namespace Mail {
inline constexpr char Server[] = "Mail.Server";
inline constexpr char FromName[] = "Mail.FromName";
inline constexpr char FromMail[] = "Mail.FromMail";
inline constexpr char Organization[] = "Mail.Organization";
inline constexpr char Sender[] = "Mail.Sender";
inline constexpr char ReplyTo[] = "Mail.ReplyTo";
inline constexpr char Security[] = "Mail.Security";
inline constexpr char User[] = "Mail.User";
// The sign-in with the provider (OAuth2) in place of a password.
inline constexpr char Login[] = "Mail.Login";
inline constexpr char Provider[] = "Mail.Provider";
inline constexpr char Tenant[] = "Mail.Tenant";
inline constexpr char AuthUrl[] = "Mail.AuthUrl";
inline constexpr char TokenUrl[] = "Mail.TokenUrl";
inline constexpr char DeviceUrl[] = "Mail.DeviceUrl";
inline constexpr char Scope[] = "Mail.Scope";
inline constexpr char ClientId[] = "Mail.ClientId";
inline constexpr char ClientSecret[] = "Mail.ClientSecret";
}  // namespace Mail

namespace Insert {
inline constexpr char DateFormat[] = "Insert.DateFormat";
inline constexpr char TimeFormat[] = "Insert.TimeFormat";
inline constexpr char BarLength[] = "Insert.BarLength";
inline constexpr char BarChar[] = "Insert.BarChar";
}  // namespace Insert

namespace Font {
inline constexpr char Name[] = "Font.Name";
inline constexpr char Size[] = "Font.Size";
inline constexpr char Bold[] = "Font.Bold";
inline constexpr char Italic[] = "Font.Italic";
inline constexpr char Wordwrap[] = "Font.Wordwrap";
}  // namespace Font

namespace Send {
inline constexpr char Backup[] = "Send.Backup";
inline constexpr char Simulate[] = "Send.Simulate";
inline constexpr char AutoLogout[] = "Send.AutoLogout";
inline constexpr char Duplicates[] = "Send.Duplicates";
inline constexpr char Priority[] = "Send.Priority";
inline constexpr char KeepConnection[] = "Send.KeepConnection";
inline constexpr char MailsPerSession[] = "Send.MailsPerSession";
inline constexpr char MaxPerMinute[] = "Send.MaxPerMinute";
inline constexpr char MaxPerDay[] = "Send.MaxPerDay";
inline constexpr char SkipRefused[] = "Send.SkipRefused";
inline constexpr char RetryMinutes[] = "Send.RetryMinutes";
inline constexpr char ContinueAfterLimitMinutes[] = "Send.ContinueAfterLimitMinutes";
inline constexpr char Unsubscribe[] = "Send.Unsubscribe";
inline constexpr char UnsubscribeUrl[] = "Send.UnsubscribeUrl";
inline constexpr char DoNotMail[] = "Send.DoNotMail";
}  // namespace Send

namespace Program {
inline constexpr char ShowHints[] = "Program.ShowHints";
inline constexpr char KeepLog[] = "Program.KeepLog";
}  // namespace Program

namespace Macro {
inline constexpr char UseMacros[] = "Macro.UseMacros";
inline constexpr char FromName[] = "Macro.FromName";
inline constexpr char FromMail[] = "Macro.FromMail";
inline constexpr char Organization[] = "Macro.Organization";
inline constexpr char Sender[] = "Macro.Sender";
inline constexpr char ReplyTo[] = "Macro.ReplyTo";
inline constexpr char ToMail[] = "Macro.ToMail";
inline constexpr char ToName[] = "Macro.ToName";
inline constexpr char ToDefault[] = "Macro.ToDefault";
inline constexpr char Unsubscribe[] = "Macro.Unsubscribe";
}  // namespace Macro

}  // namespace qc::setting
