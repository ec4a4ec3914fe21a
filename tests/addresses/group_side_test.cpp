// The group list's commands driven through the page's controls.
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include "addresses/page_fixture.h"
#include "common/file_error.h"
#include "common/list_file.h"
#include "support/unprivileged_files.h"

namespace qc::addresses::test {
namespace {

// The question comes before the check for an empty field and before the list is touched. No leaves
// both the list and the typed text alone, so the user can correct it; Yes adds the text and
// empties the field.
TEST_F(PageTest, AddAsksAboutTextWithoutAtOrDotBeforeLookingAtAnythingElse) {
    gName().setText("word");
    // Answers are queued here before the click that brings up the message.
    prompts.buttons = {Button::No};
    click("gAdd");
    ASSERT_EQ(prompts.messages().size(), 1u);
    const auto q = prompts.messages()[0];
    EXPECT_EQ(q.title, "Warning!");
    EXPECT_EQ(q.text, "E-Mail address does not appear to be valid, add it anyway?");
    EXPECT_EQ(q.icon, Icon::Warning);
    EXPECT_EQ(q.buttons, Button::Yes | Button::No);
    EXPECT_EQ(gList().count(), 0);
    EXPECT_EQ(gName().text(), "word");

    prompts.buttons = {Button::Yes};
    click("gAdd");
    EXPECT_EQ(gList().entries(), (List{"word"}));
    EXPECT_EQ(gName().text(), "");
    EXPECT_TRUE(state.changed(Document::Group));

    // Enter in the empty field still asks; Yes then adds nothing.
    settle();
    // The field was emptied by the Yes above, and an empty text has neither an at sign nor a dot,
    // so it is asked about like any other.
    prompts.buttons = {Button::Yes};
    QTest::keyClick(&gName(), Qt::Key_Return);
    EXPECT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(gList().count(), 1);
    // Nothing was added, so the page is not updated either.
    EXPECT_EQ(state.updates, 0);
    EXPECT_FALSE(state.changed(Document::Group));
}

TEST_F(PageTest, AddKeepsTheTextAsTypedAtItsSortedPlaceAndTwiceWhenTypedTwice) {
    // Each text holds an at sign or a dot, so none of them brings up the question.
    for (const char* text : {"  b@x.org ", "example.org", "ann@localhost", "example.org"}) {
        gName().setText(text);
        QTest::keyClick(&gName(), Qt::Key_Return);
    }
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(gList().entries(), (List{"  b@x.org ", "ann@localhost", "example.org", "example.org"}));
    EXPECT_EQ(state.updates, 4);
}

TEST_F(PageTest, AddStopsAtTheCapacityKeepingTheText) {
    // One place is left, so the first Add must succeed and the second must be refused.
    gList().setEntries(people(kListCapacity - 1));
    gName().setText("last@example.org");
    click("gAdd");
    EXPECT_EQ(gList().count(), kListCapacity);
    gName().setText("one@more.org");
    click("gAdd");
    EXPECT_EQ(gList().count(), kListCapacity);
    EXPECT_EQ(state.limitMessages, 1);
    // A refused entry stays in the field, so the user does not have to type it again.
    EXPECT_EQ(gName().text(), "one@more.org");
}

TEST_F(PageTest, DeleteRemovesTheSelectedEntriesAndFlagsOnlyARemoval) {
    gList().setEntries({"a", "b", "c", "d"});
    click("gDelete");
    EXPECT_EQ(gList().count(), 4);
    EXPECT_FALSE(state.changed(Document::Group));
    // The page is updated even when nothing was selected, but the list does not count as changed.
    EXPECT_EQ(state.updates, 1);

    // Two rows that are not neighbours: once "a" is gone, "c" has moved from row 2 to row 1, so a
    // removal that went on with the old row numbers would take "d".
    select(gList(), {0, 2});
    click("gDelete");
    EXPECT_EQ(gList().entries(), (List{"b", "d"}));
    EXPECT_TRUE(gList().selectedRows().empty());
    EXPECT_TRUE(state.changed(Document::Group));

    // Row 1 is "d" by now. The Delete key in the list must do the same as the button.
    select(gList(), {1});
    gList().setFocus();
    QTest::keyClick(&gList(), Qt::Key_Delete);
    EXPECT_EQ(gList().entries(), (List{"b"}));
}

TEST_F(PageTest, ClearFlagsOnlyAListThatHeldEntries) {
    // The list is still empty here, so clearing it is no change.
    click("gClear");
    EXPECT_FALSE(state.changed(Document::Group));
    gList().setEntries({"a"});
    click("gClear");
    EXPECT_EQ(gList().count(), 0);
    EXPECT_TRUE(state.changed(Document::Group));
}

// A dot anywhere in the path keeps the extension off, even one in a folder's name: "folder.d/list"
// is written as it stands. The case "plain" therefore relies on a test folder whose own path has
// no dot. An empty list gives an empty file, without a line end.
TEST_F(PageTest, SaveWritesCrLfAfterEveryEntryAndAddsTheExtensionOnlyToAPathWithoutAnyDot) {
    ::mkdir(dir.file("folder.d").c_str(), 0755);
    const struct {
        std::string chosen, written;
        List entries;
        std::string bytes;
    } cases[] = {
        {dir.file("plain"), dir.file("plain.qcg"), {"b", "A"}, "A\r\nb\r\n"},
        {dir.file("folder.d/list"), dir.file("folder.d/list"), {"x"}, "x\r\n"},
        {dir.file("empty.txt"), dir.file("empty.txt"), {}, ""},
    };
    for (const auto& c : cases) {
        gList().setEntries(c.entries);
        // Set before each save, so that the check at the end of the round shows the save itself
        // clearing the flag.
        state.markChanged(Document::Group);
        prompts.files = {c.chosen};
        click("gSave");
        EXPECT_EQ(prompts.asked.back().text, "Quillcast.qcg");
        EXPECT_EQ(prompts.asked.back().filter, "Groups|*.qcg|All files|*.*");
        std::ifstream in(c.written, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes) << c.chosen;
        EXPECT_FALSE(state.changed(Document::Group));
    }

    // A cancelled dialog and a file that cannot be created leave the flag set.
    state.markChanged(Document::Group);
    // The queue of files is used up, which the page sees as a cancelled dialog.
    click("gSave");
    EXPECT_TRUE(state.changed(Document::Group));
    // The folders on this path do not exist, so the file cannot be created.
    prompts.files = {dir.file("missing/folder/list.qcg")};
    try {
        // Called directly, so that the exception reaches the handler below without passing through
        // Qt's event delivery.
        page.gSaveClick();
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + dir.file("missing/folder/list.qcg"));
    }
    EXPECT_TRUE(state.changed(Document::Group));
}

TEST_F(PageTest, OpenReplacesTheListByTheFileSortedAndCountsAsAChange) {
    gList().setEntries({"old"});
    // Ten characters and the literal's closing NUL make 11. The text ends at the NUL, so the last
    // entry is "d" with nothing after it.
    dir.write("group.qcg", std::string("b\r\n\r\nA\nc\rd", 11));
    prompts.files = {dir.file("group.qcg")};
    click("gLoad");
    EXPECT_EQ(prompts.asked.back().kind, "open");
    EXPECT_EQ(prompts.asked.back().text, "Quillcast.qcg");
    // CR LF, a lone LF and a lone CR each end a line. The blank line is an entry of its own and
    // sorts first.
    EXPECT_EQ(gList().entries(), (List{"", "A", "b", "c", "d"}));
    EXPECT_TRUE(state.changed(Document::Group));

    settle();
    click("gLoad");  // cancelled
    EXPECT_EQ(gList().count(), 5);
    EXPECT_FALSE(state.changed(Document::Group));

    prompts.files = {dir.file("nowhere.qcg")};
    EXPECT_THROW(page.gLoadClick(), FileError);
    // The read fails before the list is touched, so the old entries are still there.
    EXPECT_EQ(gList().count(), 5);
    EXPECT_FALSE(state.changed(Document::Group));
}

TEST_F(PageTest, OpenAndStartUpLoadAFileAtCapacityAndRefuseOneBeyond) {
    dir.write("full.qcg", fileText(people(kListCapacity)));
    dir.write("over.qcg", fileText(people(kListCapacity + 1)));
    // Each click takes the next path: first the full file, then the one that is one entry too
    // long.
    prompts.files = {dir.file("full.qcg"), dir.file("over.qcg")};
    click("gLoad");
    EXPECT_EQ(gList().count(), kListCapacity);
    EXPECT_EQ(state.limitMessages, 0);
    click("gLoad");
    // A file beyond the capacity leaves the list empty; neither the former entries nor the first
    // part of the file stay.
    EXPECT_EQ(gList().count(), 0);
    EXPECT_EQ(state.limitMessages, 1);
    EXPECT_TRUE(state.changed(Document::Group));

    settle();
    page.loadStartupGroupFile();  // no file: nothing, no message
    EXPECT_EQ(gList().count(), 0);
    // The start-up file has the same name that the dialogs offer.
    dir.write("Quillcast.qcg", fileText(people(kListCapacity)));
    page.loadStartupGroupFile();
    EXPECT_EQ(gList().count(), kListCapacity);
    dir.write("Quillcast.qcg", fileText(people(kListCapacity + 1)));
    page.loadStartupGroupFile();
    EXPECT_EQ(gList().count(), 0);
    // Only the last of the three start-up loads went over the limit.
    EXPECT_EQ(state.limitMessages, 1);
    EXPECT_TRUE(prompts.asked.empty());  // the message is the window's own
}

TEST_F(PageTest, StartUpWithAnUnreadableGroupFileFails) {
    dir.write("Quillcast.qcg", "a\r\n");
    ::chmod(dir.file("Quillcast.qcg").c_str(), 0);
    // Root may open a file whatever its mode, so mode 0 alone would not make the read fail for a
    // test run as root. The object has to live until the load has been tried.
    qc::test::UnprivilegedFiles asUser(dir.path());
    EXPECT_THROW(page.loadStartupGroupFile(), FileError);
}

TEST_F(PageTest, ReadsBinaryAndOddLineEndsByTheRules) {
    // The first CR ends the entry of three odd bytes, and the CR LF after it ends an empty one.
    // The run of x is 1048576 bytes long and ends at a lone LF.
    std::string bytes = "\x01\xff\xfe\r\r\n" + std::string(1 << 20, 'x') + "\n\xe9t\xe9";
    // NUL and "after" make 6 bytes. The text ends at the NUL, so the fourth entry is just the
    // three bytes before it.
    bytes += std::string("\0after", 6);
    dir.write("odd.qcg", bytes);
    prompts.files = {dir.file("odd.qcg")};
    click("gLoad");
    ASSERT_EQ(gList().count(), 4);
    EXPECT_EQ(gList().entry(0), "");
    // Not UTF-8, so read as Windows-1252.
    EXPECT_EQ(gList().entry(1), "\x01\xC3\xBF\xC3\xBE");
    EXPECT_EQ(gList().entry(2).size(), 1u << 20);
    EXPECT_EQ(gList().entry(3), "\xC3\xA9t\xC3\xA9");
}

TEST_F(PageTest, AGroupFileInUtf8ReadsAsWrittenWithOrWithoutAMark) {
    // As a spreadsheet exports it (with a mark) and as an editor here writes it.
    dir.write("sheet.qcg",
              "\xEF\xBB\xBFZo\xC3\xAB M\xC3\xBCller <zoe@x.de>\r\n\xE5\xB1\xB1\xE7\x94\xB0 <y@x.jp>\r\n");
    dir.write("editor.qcg", "\xCE\xA9mega <o@x.gr>\n");
    prompts.files = {dir.file("sheet.qcg")};
    click("gLoad");
    prompts.files = {dir.file("editor.qcg")};
    click("gAddFile");
    // The mark is no part of the first entry, which would otherwise not begin with "Z". The
    // entries of both files stand in one order, whatever their script.
    EXPECT_EQ(gList().entries(), (List{"Zo\xC3\xAB M\xC3\xBCller <zoe@x.de>", "\xCE\xA9mega <o@x.gr>",
                                       "\xE5\xB1\xB1\xE7\x94\xB0 <y@x.jp>"}));
    // What the view shows has to be decoded as UTF-8 too, not only what the list stores.
    EXPECT_EQ(gList().model()->index(0, 0).data().toString(),
              QString::fromUtf8("Zo\u00EB M\u00FCller <zoe@x.de>"));
}

TEST_F(PageTest, AddFileMergesUpToExactlyTheCapacityAndKeepsTheSelection) {
    // Room for three: the file of four is refused as a whole, the file of three fits exactly.
    gList().setEntries(people(kListCapacity - 3));
    select(gList(), {0, 5});
    const std::string five = gList().entry(5);
    dir.write("three.qcg", fileText({"Aardvark <a@a>", "Person 00000 <p0@example.org>", "zz"}));
    dir.write("four.qcg", fileText({"a", "b", "c", "d"}));
    prompts.files = {dir.file("four.qcg")};
    click("gAddFile");
    EXPECT_EQ(gList().count(), kListCapacity - 3);
    EXPECT_EQ(state.limitMessages, 1);
    EXPECT_FALSE(state.changed(Document::Group));

    prompts.files = {dir.file("three.qcg")};
    click("gAddFile");
    ASSERT_EQ(gList().count(), kListCapacity);
    EXPECT_TRUE(state.changed(Document::Group));
    EXPECT_EQ(gList().entry(0), "Aardvark <a@a>");
    EXPECT_EQ(gList().entry(2), "Person 00000 <p0@example.org>");  // after the equal entry
    // The selection follows the entries, not the row numbers. "Aardvark" goes in at row 0 and the
    // second "Person 00000" at row 2, so the former row 0 is now row 1 and the former row 5 is row
    // 7; "zz" comes after them and moves neither.
    EXPECT_EQ(gList().selectedRows(), (std::vector<std::size_t>{1, 7}));
    EXPECT_EQ(gList().entry(7), five);

    settle();
    click("gAddFile");  // full: the message, no dialog
    EXPECT_EQ(state.limitMessages, 1);
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(PageTest, ListMenuOffersMoveAndCopyForExactlyOneSelectedEntry) {
    gList().setEntries({"a@x", "b@x"});
    // The handler that sets up the menu is called directly; it decides afresh which items show, so
    // it has to run again after each change of the selection.
    page.gListPopupPopup();
    EXPECT_FALSE(control<QAction>("gpEdit")->isVisible());
    select(gList(), {0, 1});
    page.gListPopupPopup();
    EXPECT_FALSE(control<QAction>("gpCopy")->isVisible());

    select(gList(), {1});
    page.gListPopupPopup();
    EXPECT_TRUE(control<QAction>("gpEdit")->isVisible());
    EXPECT_EQ(page.groupListPopup().defaultAction(), control<QAction>("gpEdit"));
    // Copy puts the entry in the field and leaves the list alone. gpEdit, further down, takes it
    // out of the list as well, which counts as a change.
    control<QAction>("gpCopy")->trigger();
    EXPECT_EQ(gName().text(), "b@x");
    EXPECT_EQ(gList().count(), 2);
    EXPECT_FALSE(state.changed(Document::Group));

    select(gList(), {0});
    control<QAction>("gpEdit")->trigger();
    EXPECT_EQ(gName().text(), "a@x");
    EXPECT_EQ(gList().entries(), (List{"b@x"}));
    EXPECT_TRUE(state.changed(Document::Group));
}

TEST_F(PageTest, EditFieldMenuShowsTheSearchesOnlyWithTextAndEditsThroughTheClipboard) {
    // The items are set up as the menu opens, so the handler is called again once the field has
    // text.
    page.gNamePopupPopup();
    for (const char* item : {"gnpFindEmail", "gnpFindText", "gnpSeparator"})
        EXPECT_FALSE(control<QAction>(item)->isVisible()) << item;
    EXPECT_TRUE(control<QAction>("gnpPaste")->isVisible());
    gName().setText("ann@x.org");
    page.gNamePopupPopup();
    for (const char* item : {"gnpFindEmail", "gnpFindText", "gnpSeparator"})
        EXPECT_TRUE(control<QAction>(item)->isVisible()) << item;
    EXPECT_EQ(page.namePopup().defaultAction(), control<QAction>("gnpFindText"));

    QClipboard* clipboard = QGuiApplication::clipboard();
    control<QAction>("gnpCopy")->trigger();
    EXPECT_EQ(clipboard->text(), "ann@x.org");
    // Copy takes the whole text but leaves no selection and puts the cursor at the start. Cut then
    // works on the whole text too, though nothing is selected.
    EXPECT_FALSE(gName().hasSelectedText());
    EXPECT_EQ(gName().cursorPosition(), 0);
    control<QAction>("gnpCut")->trigger();
    EXPECT_EQ(gName().text(), "");
    gName().setText("x");
    // Paste replaces only what is selected; without this the "x" would stay beside the pasted
    // text.
    gName().selectAll();
    control<QAction>("gnpPaste")->trigger();
    EXPECT_EQ(gName().text(), "ann@x.org");
    control<QAction>("gnpClear")->trigger();
    EXPECT_EQ(gName().text(), "");
    // Editing the field alone is no change to the group.
    EXPECT_FALSE(state.changed(Document::Group));
}

// A hostile group file: one entry of megabytes. The list shows its start
// only, every row as high as the others, and the entry itself stays whole.
TEST_F(PageTest, AHugeEntryShowsItsStartAndStaysWhole) {
    const std::string huge(3'000'000, 'x');
    std::string clef;  // characters beyond the first plane, four bytes each in UTF-8
    // Each takes two units in a QString, so this entry is 6000 units long and has to be cut for
    // display, like the one of x.
    for (int i = 0; i < 3000; ++i) clef += "\xF0\x9D\x84\x9E";
    // The saved file is compared byte for byte with this one, so the lines must already be sorted
    // and end in CR LF.
    dir.write("hostile.qcg", "Ann <ann@x.org>\r\n" + huge + "\r\n" + clef + "\r\n");  // in the list's order
    prompts.files = {dir.file("hostile.qcg"), dir.file("saved.qcg")};
    click("gLoad");
    ASSERT_EQ(gList().count(), 3);
    // With this set the view may take one row's height for all of them, so the rows must really be
    // equally high.
    EXPECT_TRUE(gList().uniformItemSizes());
    for (int row = 0; row < 3; ++row) {
        const QString shown = gList().model()->index(row, 0).data().toString();
        EXPECT_LE(shown.size(), 4096) << row;
        // A cut between the two halves of a character would leave a high surrogate at the end.
        EXPECT_FALSE(shown.back().isHighSurrogate()) << row;
        EXPECT_EQ(gList().sizeHintForRow(row), gList().sizeHintForRow(0)) << row;
    }
    const auto& entries = gList().entries();
    EXPECT_TRUE(std::find(entries.begin(), entries.end(), huge) != entries.end());
    click("gSave");
    // Compared inside EXPECT_TRUE, so a failure does not print megabytes of text.
    EXPECT_TRUE(dir.read("saved.qcg") == dir.read("hostile.qcg")) << "the entries stay whole";
}

// The keys the menu shows do what its items do while the field has the focus,
// in place of the field's own meaning of them (Ctrl+Del deletes a word there).
TEST_F(PageTest, EditFieldMenuKeysDoWhatTheMenuSays) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    window.activateWindow();
    // Shortcuts work only in the active window, so the test cannot go on without it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    gName().setFocus();
    auto press = [&](Qt::Key key) { QTest::keyClick(&gName(), key, Qt::ControlModifier); };
    gName().setText("Ann Lee <ann@x.org>");
    // No text is selected, so the field's own Ctrl+C would copy nothing.
    gName().setCursorPosition(4);
    press(Qt::Key_C);
    EXPECT_EQ(clipboard->text().toStdString(), "Ann Lee <ann@x.org>");
    EXPECT_EQ(gName().cursorPosition(), 0);
    press(Qt::Key_X);
    EXPECT_EQ(gName().text().toStdString(), "");
    press(Qt::Key_V);
    press(Qt::Key_V);
    // The second paste goes in at the cursor, which the first left behind its text; neither
    // replaces what is there.
    EXPECT_EQ(gName().text().toStdString(), "Ann Lee <ann@x.org>Ann Lee <ann@x.org>");
    // From here the field's own Ctrl+Del would leave at least "An" standing.
    gName().setCursorPosition(2);
    press(Qt::Key_Delete);
    EXPECT_EQ(gName().text().toStdString(), "");
    EXPECT_FALSE(state.changed(Document::Group));
}

// The reading rules end a file's text at a NUL: one pasted into an entry would
// cut the file there on the next load.
TEST_F(PageTest, APastedNulGoesIntoTheGroupAndRecipientFilesAsABlank) {
    // The NUL stands where the blank of "Ann Lee" belongs, so the expected files show it turned
    // into exactly one blank.
    QGuiApplication::clipboard()->setText(QString("Ann") + QChar(0) + "Lee <ann@x.org>");
    control<QAction>("gnpPaste")->trigger();
    click("gAdd");
    gName().setText("Zoe <zoe@x.org>");
    click("gAdd");
    select(gList(), {0, 1});
    click("rAdd");
    // The two saves take these in turn, so gSave must come before rSave.
    prompts.files = {dir.file("group.qcg"), dir.file("chosen.qcr")};
    click("gSave");
    click("rSave");
    for (const char* file : {"group.qcg", "chosen.qcr"}) {
        EXPECT_EQ(dir.read(file), "Ann Lee <ann@x.org>\r\nZoe <zoe@x.org>\r\n") << file;
        // Reading the files back shows that neither entry is cut short.
        EXPECT_EQ(loadListFile(dir.file(file)), (List{"Ann Lee <ann@x.org>", "Zoe <zoe@x.org>"})) << file;
    }
}

TEST_F(PageTest, TheEditFieldKeepsItsSelectionWhenItLosesTheFocus) {
    gName().setFocus();
    // Lets the focus change take effect before the selection is made, so that it cannot disturb
    // it.
    QApplication::processEvents();
    gName().setText("ann@x.org");
    gName().setSelection(0, 3);
    gList().setFocus();
    QApplication::processEvents();
    // If the focus had not moved, the check below would prove nothing.
    ASSERT_FALSE(gName().hasFocus());
    EXPECT_EQ(gName().selectedText(), "ann");
}

}  // namespace
}  // namespace qc::addresses::test
