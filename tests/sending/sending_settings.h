#pragma once
// The settings a send test starts from: the program's defaults for sending and
// macros, with a server and sender filled in.
#include "support/fake_settings.h"

namespace qc::sending::test {

inline qc::test::FakeSettings sendingSettings() {
    qc::test::FakeSettings s;
    s.values = {
        {"Mail.Server", "127.0.0.1"},   {"Mail.FromName", "Quill Sender"}, {"Mail.FromMail", "me@example.org"},
        {"Mail.Organization", ""},      {"Mail.Sender", ""},               {"Mail.ReplyTo", ""},
        {"Send.Backup", "1"},           {"Send.Simulate", "0"},            {"Send.AutoLogout", "0"},
        {"Send.Priority", "1"},         {"Program.KeepLog", "1"},          {"Macro.UseMacros", "1"},
        {"Macro.ToName", "{tn}"},       {"Macro.ToMail", "{tm}"},          {"Macro.FromName", "{fn}"},
        {"Macro.FromMail", "{fm}"},     {"Macro.Organization", "{o}"},     {"Macro.ReplyTo", "{r}"},
        {"Macro.Sender", "{s}"},        {"Macro.ToDefault", "Member"},     {"Send.KeepConnection", "1"},
        {"Send.MailsPerSession", "100"}, {"Send.MaxPerMinute", "0"},
    };
    return s;
}

}  // namespace qc::sending::test
