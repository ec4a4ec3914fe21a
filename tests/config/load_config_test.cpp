// Loading a settings file into the settings pages.
#include "config/hint_switch.h"
#include "config/settings_page_fixture.h"

namespace qc::config::test {
namespace {

// A settings file in which every setting differs from its default.
const char* const kEverythingChanged =
    "[Mail]\nServer=smtp.example.org\nFromName=Ann Smith\nFromMail=ann@example.org\nOrganization=Org\n"
    "Sender=s@example.org\nReplyTo=r@example.org\n"
    "[Insert]\nDateFormat=3\nTimeFormat=4\nBarLength=33\nBarChar==\n"
    "[Font]\nName=Default\nSize=12\nBold=1\nItalic=1\nWordwrap=1\n"
    "[Send]\nBackup=0\nSimulate=1\nAutoLogout=1\nDuplicates=1\nPriority=2\nSkipRefused=1\nRetryMinutes=30\n"
    "[Program]\nShowHints=0\nKeepLog=0\n"
    "[Macro]\nUseMacros=0\nFromName=%fn\nFromMail=%fm\nOrganization=%o\nSender=%s\nReplyTo=%r\n"
    "ToMail=%tm\nToName=%tn\nToDefault=Friend\n";

// One file text, the setting to look at afterwards, and the text the page must then give for it.
// Numbers and switches are compared as text too, so a bar length of 10 stands here as "10".
struct LoadCase {
    std::string ini;
    const char* name;
    std::string expected;
};

// Checks what the page makes of values that are out of range, unreadable or overlong. The kinds of
// setting answer differently. A bar length is pulled to the nearest end of its range, so 5 gives
// 10 and 200 gives 80. An index outside a list gives -1, which means nothing is selected. A word
// where a number belongs gives the default, so Priority=x is 1 while Priority=7 is -1.
TEST_F(SettingsPageTest, LoadConfigRules) {
    // Font sizes follow a rule of their own: 30 is kept although the size list ends at 18, while
    // 0, -3 and 99999 fall back to the default 8 instead of to an end of a range. Retry minutes
    // are held between 0 and 1440, so -4 gives 0 and 99999 gives 1440.
    const LoadCase cases[] = {
        {"[Insert]\nBarLength=5\n", setting::Insert::BarLength.name, "10"},
        {"[Insert]\nBarLength=200\n", setting::Insert::BarLength.name, "80"},
        {"[Insert]\nBarLength=words\n", setting::Insert::BarLength.name, "20"},
        {"[Insert]\nBarChar=\n", setting::Insert::BarChar.name, ""},
        {"[Insert]\nBarChar=&\n", setting::Insert::BarChar.name, "&"},
        {"[Insert]\nBarChar=*+\n", setting::Insert::BarChar.name, "*+"},
        {"[Insert]\nDateFormat=7\n", setting::Insert::DateFormat.name, "-1"},
        {"[Insert]\nTimeFormat=-2\n", setting::Insert::TimeFormat.name, "-1"},
        {"[Send]\nPriority=7\n", setting::Send::Priority.name, "-1"},
        {"[Send]\nPriority=x\n", setting::Send::Priority.name, "1"},
        {"[Font]\nSize=30\n", setting::Font::Size.name, "30"},
        {"[Font]\nSize=0\n", setting::Font::Size.name, "8"},
        {"[Font]\nSize=-3\n", setting::Font::Size.name, "8"},
        {"[Font]\nSize=99999\n", setting::Font::Size.name, "8"},
        {"[Font]\nName=No Such Font Installed\n", setting::Font::Name.name,
         fromQString(window->font().family())},
        {"[Send]\nSimulate=2\n", setting::Send::Simulate.name, "1"},
        {"[Send]\nBackup=on\n", setting::Send::Backup.name, "1"},
        {"[Send]\nRetryMinutes=90\n", setting::Send::RetryMinutes.name, "90"},
        {"[Send]\nRetryMinutes=99999\n", setting::Send::RetryMinutes.name, "1440"},
        {"[Send]\nRetryMinutes=-4\n", setting::Send::RetryMinutes.name, "0"},
        {"[Send]\nSkipRefused=1\n", setting::Send::SkipRefused.name, "1"},
        {"[Macro]\nUseMacros=0\n", setting::Macro::UseMacros.name, "0"},
        {"[Mail]\nServer=" + std::string(5000, 'x') + "\n", setting::Mail::Server.name,
         std::string(2047, 'x')},
        {"[Mail]\nFromName=\x80\x81\xff\x01\n", setting::Mail::FromName.name,
         "\xE2\x82\xAC\xC2\x81\xC3\xBF\x01"},
    };
    // The file in which everything differs goes in before each case. Without it a value left over
    // from the case before could pass for a default: BarLength=words must give 20 although the
    // page has just shown 33.
    for (const LoadCase& c : cases) {
        load(kEverythingChanged);
        load(c.ini);
        EXPECT_EQ(setting(c.name), c.expected) << c.ini;
    }
}

// The second file names one key, so every other setting has to leave the value the first file gave
// it. The unknown section and the line of stray bytes must neither stop the load nor touch a
// setting.
TEST_F(SettingsPageTest, MissingKeysTakeTheirDefaultsNotTheValuesShown) {
    load(kEverythingChanged);
    load("[Mail]\nServer=only.this\n[Junk]\n\x01\x02garbage\n");
    // Walking the table instead of a list of names brings a newly added setting under this check
    // without a change here.
    for (const SettingDef& def : kSettingsTable) {
        const std::string name = settingName(def);
        EXPECT_EQ(setting(name), name == setting::Mail::Server.name ? "only.this" : shownDefault(name))
            << name;
    }
}

TEST_F(SettingsPageTest, AMissingFileGivesTheDefaults) {
    load(kEverythingChanged);
    page->LoadConfig(dir.path());  // a folder reads as an empty file
    for (const SettingDef& def : kSettingsTable)
        EXPECT_EQ(setting(settingName(def)), shownDefault(settingName(def))) << settingName(def);
}

// Loading has to reach further than the stored values: the count label, the button face, the list
// selections, the editor's font and wrapping, the hints and the enabled state of the macro fields
// must all follow.
TEST_F(SettingsPageTest, LoadingBringsTheDisplaysIntoLine) {
    load(kEverythingChanged);
    EXPECT_EQ(control<QLabel>("sbCount")->text(), "33");
    EXPECT_EQ(control<QAbstractButton>("sBarChar")->text(), "=");
    EXPECT_EQ(control<QComboBox>("sDateFormat")->currentText(), "Short numerical months");
    EXPECT_EQ(control<QComboBox>("sTimeFormat")->currentText(), "Timestamp");
    EXPECT_EQ(control<QComboBox>("sPriority")->currentText(), "Lowest");
    EXPECT_EQ(control<QListWidget>("sFonts")->selectedItems().value(0)->text(), "Default");
    EXPECT_EQ(control<QListWidget>("sSize")->selectedItems().value(0)->text(), "12");
    // The editor takes the font name from the file as it stands, along with the size and both
    // styles.
    const QFont f = editor->font();
    EXPECT_EQ(f.family(), "Default");
    EXPECT_EQ(f.pointSize(), 12);
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.italic());
    // With wrapping on, no line runs past the right edge, so the horizontal scroll bar is switched
    // off. The second load below turns wrapping off and expects both scroll bars to stay visible.
    EXPECT_EQ(editor->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(page->hintSwitch().hintsShown());
    // UseMacros=0 greys out the eight macro fields. The check box itself must stay enabled, or the
    // macros could not be switched on again from the page.
    for (const char* field : {"sMacroToName", "sMacroToDefault", "sMacroToMail", "sMacroFromName",
                              "sMacroFromMail", "sMacroOrganization", "sMacroReplyTo", "sMacroSender"})
        EXPECT_FALSE(control(field)->isEnabled()) << field;
    EXPECT_TRUE(control("sUseMacros")->isEnabled());

    // This file sets three values, so the rest return to their defaults: bold goes off, the hints
    // come back and the date format returns to index 0. Size 30 is not among the listed sizes, so
    // no row is selected, yet the editor still uses it.
    load("[Insert]\nBarLength=5\n[Font]\nSize=30\nName=No Such Font Installed\n");
    EXPECT_EQ(control<QLabel>("sbCount")->text(), "10");
    EXPECT_TRUE(control<QListWidget>("sSize")->selectedItems().isEmpty());
    EXPECT_EQ(editor->font().pointSize(), 30);
    EXPECT_FALSE(editor->font().bold());
    EXPECT_EQ(editor->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(page->hintSwitch().hintsShown());
    EXPECT_TRUE(control("sMacroToDefault")->isEnabled());
    EXPECT_EQ(control<QComboBox>("sDateFormat")->currentIndex(), 0);
}

// The list shows the installed spelling while the setting keeps the spelling of the file, so
// loading and saving does not rewrite the user's value.
TEST_F(SettingsPageTest, FontNamesMatchWithoutRegardToCase) {
    const QString font = someFont();
    ASSERT_FALSE(font.isEmpty());
    load("[Font]\nName=" + fromQString(font.toUpper()) + "\n");
    EXPECT_EQ(control<QListWidget>("sFonts")->selectedItems().value(0)->text(), font);
    EXPECT_EQ(setting(setting::Font::Name), fromQString(font.toUpper()));
}

// The fallback for a font that is not installed is the window's own font, so the window's font is
// set before each load.
TEST_F(SettingsPageTest, AnUnknownFontSelectsTheWindowFontWhenListed) {
    const QString font = someFont();
    window->setFont(QFont(font));
    load("[Font]\nName=No Such Font Installed\n");
    EXPECT_EQ(setting(setting::Font::Name), fromQString(font));
    EXPECT_EQ(control<QListWidget>("sFonts")->selectedItems().value(0)->text(), font);

    // When the window's font is missing from the list as well, the setting still takes its name
    // and the list shows no selection.
    window->setFont(QFont("Not Listed Either"));
    load("[Font]\nName=No Such Font Installed\n");
    EXPECT_EQ(setting(setting::Font::Name), "Not Listed Either");
    EXPECT_TRUE(control<QListWidget>("sFonts")->selectedItems().isEmpty());
}

TEST_F(SettingsPageTest, TheFontListHoldsDefaultAndTheInstalledFontsSortedWithoutCase) {
    auto* fonts = control<QListWidget>("sFonts");
    ASSERT_GT(fonts->count(), 1);
    EXPECT_EQ(fonts->findItems("Default", Qt::MatchExactly).size(), 1);
    // Comparing each entry with its neighbour is enough to prove the order of the whole list.
    // Equal neighbours pass, since the comparison may give 0.
    for (int i = 1; i < fonts->count(); ++i)
        EXPECT_LE(compareNoCase(fromQString(fonts->item(i - 1)->text()), fromQString(fonts->item(i)->text())),
                  0);
    auto* sizes = control<QListWidget>("sSize");
    // Sizes 5 to 18 make 18 - 5 + 1 = 14 entries, so row n holds size n + 5.
    ASSERT_EQ(sizes->count(), 14);
    EXPECT_EQ(sizes->item(0)->text(), "5");
    EXPECT_EQ(sizes->item(13)->text(), "18");
}

}  // namespace
}  // namespace qc::config::test
