#include "sending/macros.h"

#include <gtest/gtest.h>

#include <map>

#include "sending/sending_settings.h"

namespace qc::sending {
namespace {

TEST(ExpandMacros, Table) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> settings;  // changes to the defaults
        const char* text;
        const char* entry;
        const char* expected;
    };
    const Case cases[] = {
        {"recipient name", {}, "Dear {tn}!", "Ann Lee <ann@example.org>", "Dear Ann Lee!"},
        {"entry without a name", {}, "Dear {tn}!", "ann@example.org", "Dear Member!"},
        {"default To name setting",
         {{setting::Macro::ToDefault.name, "friend"}},
         "Dear {tn}!",
         "<ann@x>",
         "Dear friend!"},
        {"blank name is no default", {}, "Dear {tn}!", "   <ann@x>", "Dear !"},
        {"every occurrence across lines", {}, "{tm}\n{tn} {tm}\n{tm}", "Ann <a@x>", "a@x\nAnn a@x\na@x"},
        {"letter case differs", {}, "{TN} {Tn}", "Ann <a@x>", "{TN} {Tn}"},
        {"sender details",
         {{setting::Mail::Organization.name, "Org"},
          {setting::Mail::ReplyTo.name, "r@x"},
          {setting::Mail::Sender.name, "s@x"}},
         "{fn}|{fm}|{o}|{r}|{s}",
         "Ann <a@x>",
         "Quill Sender|me@example.org|Org|r@x|s@x"},
        {"recipient name brings a later token", {}, "Hi {tn}", "Ann {fn} <a@x>", "Hi Ann Quill Sender"},
        {"From name keeps an earlier token",
         {{setting::Mail::FromName.name, "Q {tn}"}},
         "{fn}",
         "Ann <a@x>",
         "Q {tn}"},
        {"empty token is off", {{setting::Macro::Organization.name, ""}}, "at {o}", "Ann <a@x>", "at {o}"},
        {"empty value removes the token", {}, "at {o}{o}.", "Ann <a@x>", "at ."},
        {"same token twice: the earlier wins",
         {{setting::Macro::FromName.name, "{tn}"}},
         "{tn}",
         "Ann <a@x>",
         "Ann"},
        {"own tokens",
         {{setting::Macro::ToName.name, "%NAME%"}},
         "Dear %NAME% {tn}",
         "Ann <a@x>",
         "Dear Ann {tn}"},
        {"empty text", {}, "", "Ann <a@x>", ""},
        {"8-bit text", {}, "Gr\xFC\xDF {tn}", "J\xF6rg <j@x>", "Gr\xFC\xDF J\xF6rg"},
    };
    for (const Case& c : cases) {
        auto settings = test::sendingSettings();
        for (const auto& [k, v] : c.settings) settings.values[k] = v;
        EXPECT_EQ(ExpandMacros(c.text, c.entry, settings), c.expected) << c.what;
    }
}

TEST(ExpandMacros, ReadsTheSettingsAtEachCall) {
    auto settings = test::sendingSettings();
    EXPECT_EQ(ExpandMacros("{fn}", "a@x", settings), "Quill Sender");
    // The same settings object is changed between two calls, so a value kept from the first call
    // would show here.
    settings.values[setting::Mail::FromName] = "Other";
    EXPECT_EQ(ExpandMacros("{fn}", "a@x", settings), "Other");
}

}  // namespace
}  // namespace qc::sending
