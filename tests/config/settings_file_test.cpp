// The settings table and the reading and writing of settings files, without
// widgets.
#include "config/settings_file.h"

#include <gtest/gtest.h>

#include <set>

#include "support/fake_settings.h"
#include "support/temp_dir.h"

namespace qc::config::test {
namespace {

// Checks the shape of the table: sections in one run each and in file order, no name or control
// used twice, and a lookup that finds every row at its own index.
TEST(SettingsTable, HoldsEveryKeySectionBySection) {
    std::vector<std::string> sections;
    std::set<std::string> names, controls;
    for (const SettingDef& def : kSettingsTable) {
        // A section is noted whenever it differs from that of the row before. A section split into
        // two runs would therefore appear twice and fail the comparison below.
        if (sections.empty() || sections.back() != def.section) sections.emplace_back(def.section);
        // Sets drop duplicates, so their sizes reach the number of settings only when each name
        // and each control belongs to a single row.
        names.insert(settingName(def));
        controls.emplace(def.control);
        EXPECT_EQ(findSetting(settingName(def)), &def - kSettingsTable.data()) << settingName(def);
    }
    EXPECT_EQ(sections, (std::vector<std::string>{"Mail", "Insert", "Font", "Send", "Program", "Macro"}));
    EXPECT_EQ(names.size(), kSettingCount);
    EXPECT_EQ(controls.size(), kSettingCount);
    // The lookup wants the exact name: a section alone, a missing part, extra letters, another
    // case or another separator all give -1. Names inside a settings file are matched more
    // loosely, without regard to case.
    for (const char* unknown : {"Mail", "Mail.", ".Server", "Mail.Serverx", "mail.server", "Mail_Server"})
        EXPECT_EQ(findSetting(unknown), -1) << unknown;
}

// Pins the complete text written for the defaults, including the order, the CRLF line ends and the
// keys whose value is empty. A new setting or a changed default has to be entered here too.
TEST(SettingsFile, ANewFileHoldsEverySettingInTableOrder) {
    qc::test::TempDir dir;
    IniFile ini(dir.file("new.ini"));
    writeSettings(ini, SettingValues());
    EXPECT_EQ(
        ini.text(),
        "[Mail]\r\nServer=\r\nFromName=\r\nFromMail=\r\nOrganization=\r\nSender=\r\nReplyTo="
        "\r\nSecurity=0\r\nUser=\r\n"
        "Login=0\r\nProvider=0\r\nTenant=organizations\r\nAuthUrl=\r\nTokenUrl=\r\nDeviceUrl=\r\nScope=\r\n"
        "ClientId=\r\nClientSecret=\r\n"
        "[Insert]\r\nDateFormat=0\r\nTimeFormat=0\r\nBarLength=20\r\nBarChar=-\r\n"
        "[Font]\r\nName=Arial\r\nSize=8\r\nBold=0\r\nItalic=0\r\nWordwrap=0\r\n"
        "[Send]\r\nBackup=1\r\nSimulate=0\r\nAutoLogout=0\r\nDuplicates=0\r\nPriority="
        "1\r\nKeepConnection=1\r\n"
        "MailsPerSession=100\r\nMaxPerMinute=0\r\nMaxPerDay=0\r\nSkipRefused=0\r\nRetryMinutes=0\r\n"
        "ContinueAfterLimitMinutes=0\r\n"
        "Unsubscribe=0\r\nUnsubscribeUrl=\r\nDoNotMail=Quillcast.qcx\r\n"
        "[Program]\r\nShowHints=1\r\nKeepLog=1\r\n"
        "[Macro]\r\nUseMacros=1\r\nFromName={fn}\r\nFromMail={fm}\r\nOrganization={o}\r\nSender={s}\r\n"
        "ReplyTo={r}\r\nToMail={tm}\r\nToName={tn}\r\nToDefault=Member\r\n"
        "Unsubscribe={un}\r\n");
}

// Section and key are found without regard to case. The section line keeps its spelling [mail],
// while SERVER is rewritten as Server in the same place. Keys the section lacks follow after its
// own, starting with FromName.
TEST(SettingsFile, WritingKeepsOtherKeysAndReplacesValuesWhereTheyStand) {
    qc::test::TempDir dir;
    dir.write("old.ini", "[Other]\r\nA=1\r\n[mail]\r\nExtra=x\r\nSERVER=old\r\n");
    IniFile ini(dir.file("old.ini"));
    SettingValues values;
    // Index 0 is the first row of the table, the mail server.
    values.setText(0, "smtp.example.org");
    // This changes the text held in memory and leaves the file on disk alone, which the last check
    // confirms by reading the file again.
    writeSettings(ini, values);
    const std::string text = ini.text();
    EXPECT_TRUE(
        text.starts_with("[Other]\r\nA=1\r\n[mail]\r\nExtra=x\r\nServer=smtp.example.org\r\nFromName=\r\n"))
        << text;
    EXPECT_EQ(IniFile(dir.file("old.ini")).readString("Mail", "Server", ""), "old");  // nothing saved yet
}

// One file text and the setting to read from it. The setting constants convert to their names
// here, so the table of cases can use them directly.
struct ReadCase {
    const char* ini;
    const char* name;
    const char* expected;  // as text
};

class ReadSettings : public ::testing::TestWithParam<ReadCase> {};

// Reading a file does not apply the ranges of the controls: a bar length of 5, a priority of 7 and
// a font size of -3 all come through unchanged. The page limits them when it shows them, as the
// load tests check.
TEST_P(ReadSettings, GivesTheValueOrTheDefault) {
    qc::test::TempDir dir;
    dir.write("s.ini", GetParam().ini);
    const SettingValues values = readSettings(IniFile(dir.file("s.ini")));
    EXPECT_EQ(values.text(GetParam().name), GetParam().expected) << GetParam().ini;
}

// 0x28 is read as 2 * 16 + 8 = 40. For a switch any number other than 0 counts as on, so 2 and -1
// both give 1, while a word gives the default, which for Backup happens to be 1 as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadSettings,
    ::testing::Values(
        ReadCase{"", setting::Insert::BarChar, "-"},                               // missing key: default
        ReadCase{"[Insert]\nBarChar=\n", setting::Insert::BarChar, ""},            // present but empty
        ReadCase{"[Insert]\nBarChar=\"=\"\n", setting::Insert::BarChar, "="},      // quotes removed
        ReadCase{"[Insert]\nBarLength=abc\n", setting::Insert::BarLength, "20"},   // a word: default
        ReadCase{"[Insert]\nBarLength=0x28\n", setting::Insert::BarLength, "40"},  // hexadecimal
        ReadCase{"[Insert]\nBarLength=5\n", setting::Insert::BarLength, "5"},      // kept until shown
        ReadCase{"[Send]\nBackup=0\n", setting::Send::Backup, "0"},
        ReadCase{"[Send]\nSimulate=2\n", setting::Send::Simulate, "1"},  // any non-zero number
        ReadCase{"[Send]\nSimulate=-1\n", setting::Send::Simulate, "1"},
        ReadCase{"[Send]\nBackup=yes\n", setting::Send::Backup, "1"},  // a word: default
        ReadCase{"[Send]\nPriority=7\n", setting::Send::Priority, "7"},
        ReadCase{"[SEND]\nPRIORITY = 2 \n", setting::Send::Priority, "2"},  // names without case
        ReadCase{"[Font]\nSize=-3\n", setting::Font::Size, "-3"},
        ReadCase{"[Mail]\nServer=a\nServer=b\n", setting::Mail::Server, "a"},  // duplicate keys: the first
        ReadCase{"[Macro]\nToDefault=  Friend \n", setting::Macro::ToDefault, "Friend"},  // trimmed
        ReadCase{"[Mail]\nServer=x\n", setting::Macro::ToName, "{tn}"}));                 // missing section

TEST(ReadSettings, LongValuesAreCutAndJunkBytesKept) {
    qc::test::TempDir dir;
    // Not UTF-8, so every byte reads as its Windows-1252 character.
    dir.write("s.ini",
              "[Mail]\r\nServer=" + std::string(5000, 'x') + "\r\nFromName=\x01\x7f\x80\x81\xff\r\n");
    // The first two bytes of the name are ASCII and stay as they are. 0x80 is the euro sign and
    // becomes three bytes, while 0x81 and 0xFF become two bytes each. The limit cuts the 5000
    // letters of the server to 2047.
    const SettingValues values = readSettings(IniFile(dir.file("s.ini")));
    EXPECT_EQ(values.text(setting::Mail::Server), std::string(2047, 'x'));
    EXPECT_EQ(values.text(setting::Mail::FromName), "\x01\x7f\xE2\x82\xAC\xC2\x81\xC3\xBF");

    // A UTF-8 value is cut after 2047 characters, never inside one.
    std::string japanese;
    // Each of these characters takes three bytes, so the value is 9000 bytes long and the expected
    // rest is 3 * 2047 = 6141 bytes. A limit counted in bytes would leave 2047 of them and split a
    // character.
    for (int i = 0; i < 3000; ++i) japanese += "\xE6\x97\xA5";  // 日
    dir.write("u.ini", "[Mail]\r\nFromName=" + japanese + "\r\n");
    EXPECT_EQ(readSettings(IniFile(dir.file("u.ini"))).text(setting::Mail::FromName),
              japanese.substr(0, 3 * 2047));
}

// Asking by a name the table does not hold throws instead of giving an empty text, which could
// pass for a setting left blank.
TEST(ReadSettings, AnUnknownNameIsAnError) {
    EXPECT_THROW(SettingValues().text("Mail.Nothing"), std::invalid_argument);
}

// The settings the other areas' tests read refuse a mistyped name as the
// program's settings do, so a typo in a test cannot pass as an empty value.
TEST(ReadSettings, TheTestSettingsKnowTheSameNamesAndDefaults) {
    const SettingValues real;
    qc::test::FakeSettings fake;
    // Both must give the same default for every row, so that a test which sets nothing sees what
    // the program would see.
    for (const SettingDef& def : kSettingsTable)
        EXPECT_EQ(fake.text(settingName(def)), real.text(settingName(def))) << settingName(def);
    for (const char* unknown : {"Mail.Nothing", "mail.server", "Mail.Serverx"})
        EXPECT_THROW(fake.text(unknown), std::invalid_argument) << unknown;
    // Writing to the map accepts any key, so the mistake can surface only at a read. Here even the
    // read of a correctly named setting throws, because the map holds a name that the table does
    // not know.
    fake.values["Send.Simulated"] = "1";
    EXPECT_THROW(fake.boolean(setting::Send::Simulate), std::invalid_argument) << "a mistyped name written";
}

}  // namespace
}  // namespace qc::config::test
