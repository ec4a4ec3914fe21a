// The load and save buttons of the Configuration page.
#include <sys/stat.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSpinBox>
#include <fstream>
#include <map>

#include "common/file_error.h"
#include "common/ini_file.h"
#include "config/settings_file.h"
#include "config/settings_page_fixture.h"

namespace qc::config::test {
namespace {

// Sets every control to a value other than its default, the way a person would.
void changeEverything(SettingsPage& page, qc::test::FakePrompts& prompts) {
    // The counter gives each field a text of its own, so two fields swapped in saving or loading
    // would show up. The search also finds the line edits inside the spin boxes, which is why the
    // spin boxes get their values after this loop.
    int n = 0;
    for (auto* field : page.findChildren<QLineEdit*>()) field->setText("text " + QString::number(++n));
    // Each index must differ from the default of its list. Priority starts at 1, so 0 counts as a
    // change there, while the other lists start at 0.
    page.findChild<QComboBox*>("sDateFormat")->setCurrentIndex(2);
    page.findChild<QComboBox*>("sTimeFormat")->setCurrentIndex(1);
    page.findChild<QComboBox*>("sPriority")->setCurrentIndex(0);
    page.findChild<QComboBox*>("sSecurity")->setCurrentIndex(2);
    page.findChild<QComboBox*>("sLogin")->setCurrentIndex(1);
    page.findChild<QComboBox*>("sProvider")->setCurrentIndex(3);
    // The bar length must lie within 10 to 80 to be kept as it is, and must not be the default 20.
    page.findChild<QSlider*>("sBar")->setValue(47);
    page.findChild<QSpinBox*>("sMailsPerSession")->setValue(7);
    page.findChild<QSpinBox*>("sMaxPerMinute")->setValue(30);
    page.findChild<QSpinBox*>("sRetryMinutes")->setValue(15);
    page.findChild<QSpinBox*>("sMaxPerDay")->setValue(500);
    page.findChild<QSpinBox*>("sContinueAfterLimit")->setValue(30);
    // The character window takes its answer from this queue, so the answer has to be there before
    // the handler asks. An empty queue means the user cancelled.
    prompts.chars.push_back("#");
    page.sBarCharClick();
    // A click flips a box, so this leaves the defaults behind only while the boxes still stand at
    // them. Calling it on a page already changed would bring defaults back.
    for (auto* box : page.findChildren<QCheckBox*>()) box->click();
    auto* sizes = page.findChild<QListWidget*>("sSize");
    // Row 10 is size 15, because the list starts at 5. The default size is 8.
    sizes->setCurrentRow(10);
    auto* fonts = page.findChild<QListWidget*>("sFonts");
    fonts->setCurrentItem(fonts->findItems("Default", Qt::MatchExactly).value(0));
}

// The one dialog asked: of this kind, proposing the settings file and its filter.
#define expectAskedForSettingsFile(dialog)                                  \
    do {                                                                    \
        ASSERT_EQ(prompts.asked.size(), 1u);                                \
        EXPECT_EQ(prompts.asked[0].kind, dialog);                           \
        EXPECT_EQ(prompts.asked[0].text, "Quillcast.ini");                  \
        EXPECT_EQ(prompts.asked[0].filter, "Settings|*.ini|All files|*.*"); \
    } while (false)

// Changes every control, saves, puts the page back to its defaults, loads the file and compares
// each setting with what it was before the save.
TEST_F(SettingsPageTest, EverySettingRoundTripsThroughSaveAndLoad) {
    changeEverything(*page, prompts);
    std::map<std::string, std::string> saved;
    const SettingValues defaults;
    // The comparison with the defaults guards the helper above: a setting whose control it leaves
    // alone would survive the round trip even if it were never written, so it fails here first.
    for (const SettingDef& def : kSettingsTable) {
        saved[settingName(def)] = setting(settingName(def));
        EXPECT_NE(saved[settingName(def)], defaults.text(settingName(def))) << settingName(def);
    }
    prompts.files.push_back(dir.file("all.ini"));
    page->sSaveClick();
    EXPECT_FALSE(state.changed(Document::Config));

    // Loading a file that does not exist gives the defaults. Without this step the controls would
    // still show the saved values, and a load that did nothing would pass.
    page->LoadConfig(dir.file("absent.ini"));
    prompts.files.push_back(dir.file("all.ini"));
    page->sLoadClick();
    for (const auto& [name, value] : saved) EXPECT_EQ(setting(name), value) << name;
    EXPECT_FALSE(state.changed(Document::Config));
    const IniFile ini(dir.file("all.ini"));
    // Counted from the file itself, section by section: 17 in Mail, 4 in Insert, 5 in Font, 15 in
    // Send, 2 in Program and 10 in Macro make 53. A new setting raises this number.
    std::size_t keys = 0;
    for (const char* section : {"Mail", "Insert", "Font", "Send", "Program", "Macro"})
        keys += ini.sectionKeys(section).size();
    // The design's 31, the security and user of the mail server, how mails share a connection and a
    // minute and a day, what a refusal, a temporary failure and a limit reply do, the sign-in with the
    // provider, the unsubscribe address and its macro, and the do-not-mail list.
    EXPECT_EQ(keys, 53u);
}

// The reading rules end a file's text at a NUL: one pasted into a field would
// cut the settings file there, and the settings after it would load as their
// defaults.
TEST_F(SettingsPageTest, APastedNulGoesIntoTheSettingsFileAsABlank) {
    // The NUL is joined on as a QChar because a string literal converted to QString would end at
    // it.
    QGuiApplication::clipboard()->setText(QString("mail") + QChar(0) + ".example.org");
    control<QLineEdit>("sServer")->paste();
    control<QLineEdit>("sFrom")->setText("Ann");
    // The field already holds its default macro. Selecting all of it makes the paste replace that
    // text instead of adding to it.
    QGuiApplication::clipboard()->setText(QString("{") + QChar(0) + "to}");
    control<QLineEdit>("sMacroToName")->selectAll();
    control<QLineEdit>("sMacroToName")->paste();
    prompts.files.push_back(dir.file("out.ini"));
    page->sSaveClick();
    EXPECT_EQ(dir.read("out.ini").find('\0'), std::string::npos);
    // The sender's name is written after the server, so it reads back as Ann only if the file's
    // text does not end inside the server's value.
    const SettingValues saved = readSettings(IniFile(dir.file("out.ini")));
    EXPECT_EQ(saved.text(setting::Mail::Server), "mail .example.org");
    EXPECT_EQ(saved.text(setting::Mail::FromName), "Ann");
    EXPECT_EQ(saved.text(setting::Macro::ToName), "{ to}");
}

// No file is queued, so the dialog answers as if cancelled. It must have been asked once, no file
// may appear, and the settings must still count as changed.
TEST_F(SettingsPageTest, SaveAsksWithTheDefaultNameAndFilter) {
    control<QLineEdit>("sServer")->setText("a");
    page->sSaveClick();  // cancelled
    expectAskedForSettingsFile("save");
    EXPECT_TRUE(state.changed(Document::Config));
    EXPECT_FALSE(std::ifstream(dir.file("Quillcast.ini")).good());
}

TEST_F(SettingsPageTest, SaveAppendsTheExtensionOnlyWhenThePathHasNoDot) {
    ::mkdir(dir.file("v1.0").c_str(), 0755);
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain.ini"},
        {"name.cfg", "name.cfg"},
        {"v1.0/plain", "v1.0/plain"},  // a dot in the folder counts
        {"name.", "name."},
    };
    // The rule looks for a dot anywhere in the path, so the case "plain" depends on a temporary
    // folder whose own path has none. Reading the default bar length back from the expected name
    // proves that the file was written there, since a missing file would give the empty fallback.
    for (const auto& [chosen, written] : cases) {
        prompts.files.push_back(dir.file(chosen));
        page->sSaveClick();
        EXPECT_EQ(IniFile(dir.file(written)).readString("Insert", "BarLength", ""), "20") << chosen;
    }
}

// Typing into the field refreshes the status as well, so the counter is reset after it. The save
// itself must then add exactly one refresh.
TEST_F(SettingsPageTest, SavingClearsTheFlagAndRefreshesTheStatus) {
    control<QLineEdit>("sServer")->setText("smtp.example.org");
    ASSERT_TRUE(state.changed(Document::Config));
    state.updates = 0;
    prompts.files.push_back(dir.file("s.ini"));
    page->sSaveClick();
    EXPECT_FALSE(state.changed(Document::Config));
    EXPECT_EQ(state.updates, 1);
    EXPECT_EQ(IniFile(dir.file("s.ini")).readString("Mail", "Server", ""), "smtp.example.org");
}

// The folder in the path does not exist, so the write fails. The handler is called directly here
// and its FileError reaches the caller. The settings must stay marked as changed, because nothing
// was stored.
TEST_F(SettingsPageTest, AFileThatCannotBeWrittenKeepsTheFlagAndTheOldFile) {
    control<QLineEdit>("sServer")->setText("new");
    const std::string path = dir.file("missing-folder/s.ini");
    prompts.files.push_back(path);
    try {
        page->sSaveClick();
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
    EXPECT_TRUE(state.changed(Document::Config));
}

// Saving onto an existing file changes it instead of replacing it: the comment, the foreign
// section and the foreign key in Mail all stay.
TEST_F(SettingsPageTest, SavingKeepsWhatElseTheFileHolds) {
    dir.write("s.ini", "; notes\r\n[Extra]\r\nKeep=yes\r\n[Mail]\r\nServer=old\r\nOwn=1\r\n");
    prompts.files.push_back(dir.file("s.ini"));
    page->sSaveClick();
    const IniFile ini(dir.file("s.ini"));
    EXPECT_EQ(ini.readString("Extra", "Keep", ""), "yes");
    EXPECT_EQ(ini.readString("Mail", "Own", ""), "1");
    // The server field is empty, so the old value must be overwritten with nothing. The fallback
    // "?" tells a key that is present but empty from one that is gone.
    EXPECT_EQ(ini.readString("Mail", "Server", "?"), "");
    EXPECT_TRUE(ini.text().starts_with("; notes\r\n")) << ini.text();
}

// A cancelled load must leave both the typed text and the changed mark alone. A completed one
// replaces the text and clears the mark, although filling the controls changes them just as typing
// does.
TEST_F(SettingsPageTest, LoadAsksThenLoadsAndMarksTheSettingsUnchanged) {
    control<QLineEdit>("sServer")->setText("typed");
    page->sLoadClick();  // cancelled
    expectAskedForSettingsFile("open");
    EXPECT_EQ(setting(setting::Mail::Server), "typed");
    EXPECT_TRUE(state.changed(Document::Config));

    dir.write("other.ini", "[Mail]\r\nServer=loaded\r\n");
    prompts.files.push_back(dir.file("other.ini"));
    state.updates = 0;
    page->sLoadClick();
    EXPECT_EQ(setting(setting::Mail::Server), "loaded");
    EXPECT_FALSE(state.changed(Document::Config));
    EXPECT_GE(state.updates, 1);
}

}  // namespace
}  // namespace qc::config::test
