// Each setting's constant and its row of the settings table agree: a row
// whose constant is missing here, a constant with no row, or a constant whose
// type differs from its row's fails, and a reader that asks for another type
// than its setting's does not compile.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "common/views.h"
#include "config/settings_table.h"

namespace qc::config {
namespace {

// A setting's name and type without its template parameter, so that settings of different types
// fit into one array.
struct Constant {
    std::string_view name;
    SettingType type;
};

// The type comes from the constant's own template argument and not from the table. That keeps the
// two sides of the later comparison independent of each other.
template <class T>
constexpr Constant constant(Setting<T> setting) {
    return {setting.name, settingTypeOf<T>()};
}

// Kept by hand: a new setting needs its line here as well as its row in the table. The order does
// not matter, since the test looks the entries up by name.
const Constant kConstants[] = {
    constant(setting::Mail::Server),
    constant(setting::Mail::FromName),
    constant(setting::Mail::FromMail),
    constant(setting::Mail::Organization),
    constant(setting::Mail::Sender),
    constant(setting::Mail::ReplyTo),
    constant(setting::Mail::Security),
    constant(setting::Mail::User),
    constant(setting::Mail::Login),
    constant(setting::Mail::Provider),
    constant(setting::Mail::Tenant),
    constant(setting::Mail::AuthUrl),
    constant(setting::Mail::TokenUrl),
    constant(setting::Mail::DeviceUrl),
    constant(setting::Mail::Scope),
    constant(setting::Mail::ClientId),
    constant(setting::Mail::ClientSecret),
    constant(setting::Insert::DateFormat),
    constant(setting::Insert::TimeFormat),
    constant(setting::Insert::BarLength),
    constant(setting::Insert::BarChar),
    constant(setting::Font::Name),
    constant(setting::Font::Size),
    constant(setting::Font::Bold),
    constant(setting::Font::Italic),
    constant(setting::Font::Wordwrap),
    constant(setting::Send::Backup),
    constant(setting::Send::Simulate),
    constant(setting::Send::AutoLogout),
    constant(setting::Send::Duplicates),
    constant(setting::Send::Priority),
    constant(setting::Send::KeepConnection),
    constant(setting::Send::MailsPerSession),
    constant(setting::Send::MaxPerMinute),
    constant(setting::Send::MaxPerDay),
    constant(setting::Send::SkipRefused),
    constant(setting::Send::RetryMinutes),
    constant(setting::Send::ContinueAfterLimitMinutes),
    constant(setting::Send::Unsubscribe),
    constant(setting::Send::UnsubscribeUrl),
    constant(setting::Send::DoNotMail),
    constant(setting::Program::ShowHints),
    constant(setting::Program::KeepLog),
    constant(setting::Macro::UseMacros),
    constant(setting::Macro::FromName),
    constant(setting::Macro::FromMail),
    constant(setting::Macro::Organization),
    constant(setting::Macro::Sender),
    constant(setting::Macro::ReplyTo),
    constant(setting::Macro::ToMail),
    constant(setting::Macro::ToName),
    constant(setting::Macro::ToDefault),
    constant(setting::Macro::Unsubscribe),
};

// Matches both lists in one pass. Each row takes its constant out of the map, so what remains at
// the end are constants without a row. A second row of the same name would find its constant
// already gone and fail as well.
TEST(SettingNames, EveryRowHasOneConstantOfItsType) {
    std::map<std::string_view, SettingType> constants;
    // emplace leaves an existing entry alone and reports false, which is how a constant listed
    // twice is noticed.
    for (const Constant& c : kConstants)
        EXPECT_TRUE(constants.emplace(c.name, c.type).second) << c.name << " twice";
    for (const SettingDef& def : kSettingsTable) {
        const auto it = constants.find(def.name);
        if (it == constants.end()) {
            // The failure is recorded without ending the test, so one run names every mismatch.
            // The loop must move on here, because the iterator points at no entry.
            ADD_FAILURE() << "No constant for the row " << def.name;
            continue;
        }
        EXPECT_EQ(it->second, def.type) << def.name << ": the constant and the row differ in type";
        constants.erase(it);
    }
    for (const auto& [name, type] : constants) ADD_FAILURE() << "No row for the constant " << name;
}

// True when the call compiles for this setting type. The expression is never run; it lets the
// assertions below test for a call that must be rejected without breaking the build.
template <class S>
concept ReadsAsText = requires(const SettingsView& view, const S& setting) {
    view.text(setting);
};
// The same question for the reader of numbers.
template <class S>
concept ReadsAsNumber = requires(const SettingsView& view, const S& setting) {
    view.integer(setting);
};
// The same question for the reader of switches.
template <class S>
concept ReadsAsSwitch = requires(const SettingsView& view, const S& setting) {
    view.boolean(setting);
};

// One setting of each type is tried with all three readers and must be accepted by exactly one of
// them.
static_assert(ReadsAsText<decltype(setting::Mail::Server)> &&
              !ReadsAsNumber<decltype(setting::Mail::Server)> &&
              !ReadsAsSwitch<decltype(setting::Mail::Server)>);
// A plain int would convert to bool without a word. These lines make sure that no such conversion
// exists between a number setting and the switch reader.
static_assert(ReadsAsNumber<decltype(setting::Send::MailsPerSession)> &&
              !ReadsAsText<decltype(setting::Send::MailsPerSession)> &&
              !ReadsAsSwitch<decltype(setting::Send::MailsPerSession)>);
static_assert(ReadsAsSwitch<decltype(setting::Send::Simulate)> &&
              !ReadsAsNumber<decltype(setting::Send::Simulate)> &&
              !ReadsAsText<decltype(setting::Send::Simulate)>);
// A bare name is no reader's key.
static_assert(!ReadsAsText<const char*> && !ReadsAsText<std::string> && !ReadsAsNumber<const char*>);

}  // namespace
}  // namespace qc::config
