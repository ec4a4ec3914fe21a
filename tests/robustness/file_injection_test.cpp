// No injection into the program's own files: a line break pasted into a
// setting, the subject, a body line, an attachment path, the data file's path or a list entry (edit
// fields keep pasted line breaks) stays inside its own key or entry when the
// document is saved, and the saved file reads back with no key or entry added
// and every value as it was written.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/ini_file.h"
#include "common/list_file.h"
#include "config/settings_file.h"
#include "message/message_file.h"
#include "support/fake_settings.h"
#include "support/temp_dir.h"

namespace qc::robustness {
namespace {

std::string blanked(std::string s) {
    std::replace(s.begin(), s.end(), '\r', ' ');
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
}

TEST(FileInjection, SettingsValuesStayInTheirKey) {
    test::TempDir dir;
    test::FakeSettings settings;
    settings.values = {{setting::Mail::Server.name, "mail.example.org\r\n[Send]\r\nSimulate=1\r\nBackup=0"},
                       {setting::Mail::FromName.name, "Ann\nAutoLogout=1"},
                       {setting::Mail::Organization.name, "Org\r[Program]\rKeepLog=0"},
                       {setting::Send::Backup.name, "1"},
                       {setting::Program::KeepLog.name, "1"}};
    IniFile ini(dir.file("Quillcast.ini"));
    config::writeSettings(ini, settings);
    ini.save();
    const config::SettingValues back = config::readSettings(IniFile(dir.file("Quillcast.ini")));
    for (const auto& def : config::kSettingsTable) {
        SCOPED_TRACE(config::settingName(def));
        EXPECT_EQ(config::settingText(back, def), blanked(config::settingText(settings, def)));
    }
    EXPECT_FALSE(back.boolean(setting::Send::Simulate));
    EXPECT_TRUE(back.boolean(setting::Send::Backup));
}

TEST(FileInjection, MessageValuesStayInTheirKey) {
    test::TempDir dir;
    message::MessageDocument doc;
    doc.subject = "Hi\r\n[Body]\r\n0=first line replaced";
    doc.body = {"one\nBody=9", "two\r[Attachments]", "three"};
    doc.attachments = {"/tmp/a.txt\r\nAttachments=5\r\n0=/etc/passwd"};
    doc.dataFile = "members.csv\r\n[Attachments]\r\n1=/etc/shadow";
    message::writeMessageFile(dir.file("Quillcast.qcm"), doc);
    const message::MessageDocument back = message::readMessageFile(dir.file("Quillcast.qcm"));
    EXPECT_EQ(back.subject, blanked(doc.subject));
    ASSERT_EQ(back.body.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(back.body[i], blanked(doc.body[i]));
    ASSERT_EQ(back.attachments.size(), 1u);
    EXPECT_EQ(back.attachments[0], blanked(doc.attachments[0]));
    EXPECT_EQ(back.dataFile, blanked(doc.dataFile));
}

// Reading takes blanks off the ends of a value and one pair of enclosing
// quotes: an indented body line or a quoted name must still come back as written.
TEST(FileInjection, ValuesWithBlanksOrQuotesAtTheirEndsReadBackAsWritten) {
    test::TempDir dir;
    const std::vector<std::string> values = {"  indented", "trailing  ", "\"a quotation\"", "'single'", "\"",
                                             "\t",         "\"\"",       " \"both\" ",      "plain"};
    message::MessageDocument doc;
    doc.subject = "\"Quoted subject\"";
    doc.body = values;
    doc.attachments = {" /tmp/a file.txt "};
    message::writeMessageFile(dir.file("Quillcast.qcm"), doc);
    const message::MessageDocument back = message::readMessageFile(dir.file("Quillcast.qcm"));
    EXPECT_EQ(back.subject, doc.subject);
    EXPECT_EQ(back.body, doc.body);
    EXPECT_EQ(back.attachments, doc.attachments);

    test::FakeSettings settings;
    settings.values = {{setting::Mail::FromName.name, "\"Ann Smith\""},
                       {setting::Mail::Organization.name, " Org "}};
    IniFile ini(dir.file("Quillcast.ini"));
    config::writeSettings(ini, settings);
    ini.save();
    const config::SettingValues read = config::readSettings(IniFile(dir.file("Quillcast.ini")));
    EXPECT_EQ(read.text(setting::Mail::FromName), "\"Ann Smith\"");
    EXPECT_EQ(read.text(setting::Mail::Organization), " Org ");
}

TEST(FileInjection, ListEntriesStayOneEntryEach) {
    test::TempDir dir;
    const std::vector<std::string> entries = {"Ann <ann@example.org>\r\nEve <eve@evil.test>",
                                              "Bob\r<bob@example.org>", "Carl\n", ""};
    saveListFile(dir.file("Quillcast.qcg"), entries);
    const auto back = loadListFile(dir.file("Quillcast.qcg"));
    ASSERT_EQ(back.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(back[i], blanked(entries[i]));
}

}  // namespace
}  // namespace qc::robustness
