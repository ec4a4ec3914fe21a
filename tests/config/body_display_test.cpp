// The Message Body settings page and the body editor's display.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "config/settings_page_fixture.h"

namespace qc::config::test {
namespace {

// Adds to the settings page fixture the choices a user makes in the size and font lists, and a
// count of the lines the editor lays out.
class BodyDisplayTest : public SettingsPageTest {
protected:
    // The list starts at 5 points, so 9 points is row 4 and 18 points is row 13.
    void chooseSize(int points) { control<QListWidget>("sSize")->setCurrentRow(points - 5); }
    void chooseFont(const QString& name) {
        auto* fonts = control<QListWidget>("sFonts");
        // value(0) gives a null pointer when no entry has this name, where indexing an empty list
        // would be invalid.
        fonts->setCurrentItem(fonts->findItems(name, Qt::MatchExactly).value(0));
    }
    // The lines the editor shows its first paragraph in.
    int linesShown() {
        const QTextBlock block = editor->document()->firstBlock();
        // Asking for the rectangle makes Qt lay out a block that has no lines yet; without this
        // call lineCount() could be 0.
        editor->document()->documentLayout()->blockBoundingRect(block);
        return block.layout()->lineCount();
    }
};

TEST_F(BodyDisplayTest, ThePageShowsItsControls) {
    EXPECT_EQ(control<QLabel>("sPreview")->text(), "The Quick Brown Fox Jumps Over The Lazy Dog");
    EXPECT_TRUE(control<QLabel>("sPreview")->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(control("sBold")->font().bold());
    EXPECT_TRUE(control("sItalic")->font().italic());
    EXPECT_EQ(control<QAbstractButton>("sWordwrap")->text(), "Wordwrap message");
}

TEST_F(BodyDisplayTest, DefaultIsAFontNameLikeAnyOther) {
    chooseFont("Default");
    EXPECT_EQ(editor->font().family(), "Default");
    EXPECT_EQ(control<QLabel>("sPreview")->font().family(), "Default");
    // The queued path is the fake file dialog's answer, so it must be there before the click. With
    // nothing queued the dialog counts as cancelled.
    prompts.files.push_back(dir.file("s.ini"));
    page->sSaveClick();
    EXPECT_NE(dir.read("s.ini").find("[Font]\r\nName=Default\r\n"), std::string::npos);
    // Loading an absent file puts the page back to its defaults, so the selection checked below
    // must come from s.ini.
    page->LoadConfig(dir.file("absent.ini"));
    page->LoadConfig(dir.file("s.ini"));
    EXPECT_EQ(control<QListWidget>("sFonts")->selectedItems().value(0)->text(), "Default");
}

TEST_F(BodyDisplayTest, SizeAndStyleChangeOnlyWhatWasChosen) {
    // Italic is set first so that both size changes have a style they could lose.
    control<QAbstractButton>("sItalic")->click();
    chooseSize(18);
    chooseSize(5);
    EXPECT_EQ(editor->font().pointSize(), 5);
    EXPECT_TRUE(editor->font().italic());
    EXPECT_FALSE(editor->font().bold());

    control<QAbstractButton>("sBold")->click();
    EXPECT_TRUE(editor->font().bold());
    EXPECT_TRUE(editor->font().italic());
    control<QAbstractButton>("sBold")->click();
    EXPECT_FALSE(editor->font().bold());
    EXPECT_TRUE(editor->font().italic());
    EXPECT_EQ(editor->font().pointSize(), 5);
    EXPECT_EQ(editor->font(),
              control<QLabel>("sPreview")->font());  // the editor takes the preview font whole
}

TEST_F(BodyDisplayTest, ASizeOutsideTheListIsReplacedByAChosenEntry) {
    // 30 is a usable font size but lies outside the list's 5 to 18, so the editor takes it while
    // no entry is selected.
    load("[Font]\nSize=30\n");
    EXPECT_EQ(editor->font().pointSize(), 30);
    chooseSize(9);
    EXPECT_EQ(editor->font().pointSize(), 9);
    EXPECT_EQ(setting(setting::Font::Size), "9");
    EXPECT_TRUE(state.changed(Document::Config));
}

TEST_F(BodyDisplayTest, TabbingIntoTheListsChoosesNothing) {
    // Qt gives keyboard focus only to visible widgets of an active window, so the window is shown
    // and activated before the lists are focused.
    window->show();
    QApplication::setActiveWindow(window.get());
    control("snMessageBody")->setFocus();
    control<QAbstractButton>("snMessageBody")->click();
    load("[Font]\nSize=30\n");
    // With size 30 no entry is selected, and a Qt item view that gets focus without a current item
    // may make one current. That must not count as choosing a size.
    control("sSize")->setFocus(Qt::TabFocusReason);
    control("sFonts")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(editor->font().pointSize(), 30);
    EXPECT_FALSE(state.changed(Document::Config));
}

// A click on the entry already selected is a choice like any other: it takes
// the entry's spelling and counts as a change.
TEST_F(BodyDisplayTest, ClickingTheSelectedEntryChoosesItAgain) {
    window->show();
    control<QAbstractButton>("snMessageBody")->click();
    // The lower-case name matches the Default entry but is kept as stored, until the click
    // replaces it with the entry's spelling.
    load("[Font]\nName=default\nSize=9\n");
    EXPECT_EQ(setting(setting::Font::Name), "default");
    for (const char* name : {"sFonts", "sSize"}) {
        auto* list = control<QListWidget>(name);
        ASSERT_EQ(list->selectedItems().size(), 1) << name;
        QListWidgetItem* selected = list->selectedItems()[0];
        // The click is aimed at the entry's rectangle in the viewport, so the entry has to be
        // scrolled into view first.
        list->scrollToItem(selected);
        // Clearing the flag here ties the change seen below to this one click.
        state.markSaved(Document::Config);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(selected).center());
        EXPECT_TRUE(state.changed(Document::Config)) << name;
        EXPECT_EQ(list->selectedItems().value(0), selected) << name;
    }
    EXPECT_EQ(setting(setting::Font::Name), "Default");
    EXPECT_EQ(editor->font().family(), "Default");
    EXPECT_EQ(setting(setting::Font::Size), "9");
}

// The editor starts as the program does, unwrapped: a long paragraph stands
// on one line and scrolls sideways. Ticked, it wraps at the editor's width.
TEST_F(BodyDisplayTest, WordwrapChangesOnlyWrappingAndScrollBars) {
    QString paragraph;
    // Forty words are far wider than the 240 pixels set below, so wrapping must give several
    // lines.
    for (int i = 0; i < 40; ++i) paragraph += QString("word%1 ").arg(i);
    editor->setPlainText(paragraph + "\nsecond");
    editor->resize(240, 120);
    window->show();
    QApplication::processEvents();
    const QFont font = editor->font();
    auto* wrap = control<QAbstractButton>("sWordwrap");
    EXPECT_FALSE(wrap->isChecked());
    EXPECT_EQ(linesShown(), 1);
    EXPECT_EQ(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    wrap->click();
    EXPECT_GT(linesShown(), 3);
    EXPECT_EQ(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(state.changed(Document::Config));
    wrap->click();
    EXPECT_EQ(linesShown(), 1);
    EXPECT_EQ(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Wrapping is display only: no line break enters the text.
    EXPECT_EQ(editor->toPlainText(), paragraph + "\nsecond");
    EXPECT_EQ(editor->font(), font);
}

}  // namespace
}  // namespace qc::config::test
