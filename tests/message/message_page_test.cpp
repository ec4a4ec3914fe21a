/*
 * Drives a shown message page through its buttons, its public methods and simulated keys, then
 * checks the fields, the attachment list, the saved files and the document state. PageTest gives
 * each test a fresh page, folder, prompt script and settings. A test queues in prompts.files the
 * path a dialog is to return, runs the command and reads prompts.asked to see what the dialog was
 * given; with nothing queued the dialog counts as cancelled. Filling a field marks the message
 * changed by itself, so settle() has to stand between the preparation and the step whose effect on
 * the flag or the refresh count is measured.
 */
#include <sys/stat.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSplitter>
#include <QTextBlock>

#include "common/file_error.h"
#include "common/text.h"
#include "message/message_file.h"
#include "page_fixture.h"

namespace qc::message::test {
namespace {

using Lines = std::vector<std::string>;
// Label and pattern take turns between the bars. The load and the save dialog are both expected to
// get this same filter.
constexpr const char* kMessageFilter = "Messages|*.qcm|All files|*.*";

TEST_F(PageTest, OpenAndSaveByTheButtons) {
    // The attachments are stored out of order and three of them differ only in letter case.
    // Sorting moves /b/z.txt from first to last and leaves the other three as they stand in the
    // file: Y.txt, /A/y.txt, y.txt.
    dir.write("in.qcm",
              "[Message]\r\nSubject=Greetings\r\nBody=3\r\nAttachments=4\r\n[Body]\r\n0=Dear all,\r\n1=\r\n"
              "2=bye\r\n[Attachments]\r\n0=/b/z.txt\r\n1=/a/Y.txt\r\n2=/A/y.txt\r\n3=/a/y.txt\r\n");
    settle();
    prompts.files.push_back(dir.file("in.qcm"));
    click("mLoad");
    // An ASSERT, since the next lines index asked[0] and must not run on an empty vector.
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, "open");
    EXPECT_EQ(prompts.asked[0].text, "Quillcast.qcm");
    EXPECT_EQ(prompts.asked[0].filter, kMessageFilter);
    EXPECT_EQ(subject().text(), "Greetings");
    EXPECT_EQ(page.bodyLines(), (Lines{"Dear all,", "", "bye"}));
    // Sorted without regard to case; equal paths keep the order they came in.
    EXPECT_EQ(listed(), (Lines{"/a/Y.txt", "/A/y.txt", "/a/y.txt", "/b/z.txt"}));
    EXPECT_EQ(page.attachmentCount(), 4);
    EXPECT_TRUE(state.changed(Document::Message));
    EXPECT_GE(state.updates, 1);

    // Empties prompts.asked too, so that the save dialog is entry 0 again. The flag is then set by
    // hand to show that a successful save clears it.
    settle();
    state.markChanged(Document::Message);
    // The chosen path has no extension; the file read back below is out.qcm.
    prompts.files.push_back(dir.file("out"));
    click("mSave");
    EXPECT_EQ(prompts.asked[0].kind, "save");
    EXPECT_EQ(prompts.asked[0].text, "Quillcast.qcm");
    EXPECT_EQ(prompts.asked[0].filter, kMessageFilter);
    EXPECT_FALSE(state.changed(Document::Message));
    EXPECT_EQ(state.updates, 1);
    const MessageDocument saved = readMessageFile(dir.file("out.qcm"));
    EXPECT_EQ(saved.subject, "Greetings");
    EXPECT_EQ(saved.body, (Lines{"Dear all,", "", "bye"}));
    EXPECT_EQ(saved.attachments, (Lines{"/a/Y.txt", "/A/y.txt", "/a/y.txt", "/b/z.txt"}));
}

TEST_F(PageTest, LoadingChangesTheFlagOnlyThroughDifferentTexts) {
    writeMessageFile(dir.file("m.qcm"), {"S", {"line"}, {"/f"}});
    // The first load fills the page and may set the flag. settle() wipes that, so the second load
    // meets equal texts and has to leave the flag alone.
    page.LoadMessage(dir.file("m.qcm"));
    settle();
    page.LoadMessage(dir.file("m.qcm"));  // the same texts again
    EXPECT_FALSE(state.changed(Document::Message));
    state.markChanged(Document::Message);
    page.LoadMessage(dir.file("m.qcm"));
    EXPECT_TRUE(state.changed(Document::Message)) << "loading never clears the flag";

    settle();
    // A file that does not exist loads as an empty message and throws nothing. The page held texts
    // before, so emptying it counts as a change.
    page.LoadMessage(dir.file("missing.qcm"));
    EXPECT_TRUE(state.changed(Document::Message));
    EXPECT_EQ(subject().text(), "");
    EXPECT_TRUE(page.bodyLines().empty());
    EXPECT_EQ(page.attachmentCount(), 0);
    EXPECT_FALSE(page.hasContent());
}

TEST_F(PageTest, CancelledDialogsChangeNothing) {
    subject().setText("keep");
    settle();
    // Set beforehand to prove that a cancelled save does not pass for a successful one and clear
    // the flag.
    state.markChanged(Document::Message);
    click("mSave");
    click("mLoad");
    EXPECT_TRUE(state.changed(Document::Message));
    EXPECT_EQ(subject().text(), "keep");
    EXPECT_EQ(state.updates, 2);  // both refresh the status all the same
}

// A dot anywhere in the path stops the extension, even one in a folder name: with.dot/plain is
// written as it stands. The first case therefore holds only while the path of the temporary folder
// has no dot of its own.
TEST_F(PageTest, SaveAppendsTheExtensionOnlyToAPathWithoutDots) {
    const std::string dotted = dir.file("with.dot");
    ASSERT_EQ(::mkdir(dotted.c_str(), 0700), 0);
    struct Case {
        std::string chosen, written;
    } cases[] = {
        {dir.file("plain"), dir.file("plain.qcm")},
        {dotted + "/plain", dotted + "/plain"},
        {dir.file("note.txt"), dir.file("note.txt")},
    };
    subject().setText("x");
    for (const auto& c : cases) {
        prompts.files.push_back(c.chosen);
        page.mSaveClick();
        EXPECT_EQ(readMessageFile(c.written).subject, "x") << c.chosen;
    }
}

TEST_F(PageTest, FailedSaveKeepsTheFlagAndSkipsTheRefresh) {
    subject().setText("x");
    settle();
    state.markChanged(Document::Message);
    const std::string path = dir.file("gone/m.qcm");
    prompts.files.push_back(path);
    try {
        // Called directly instead of through click(), so that the FileError comes straight to the
        // catch below and does not have to pass through a Qt signal.
        page.mSaveClick();
        // FAIL returns from the test, so the checks after the catch run only when the expected
        // error was thrown.
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
    EXPECT_TRUE(state.changed(Document::Message));
    EXPECT_EQ(state.updates, 0);
}

TEST_F(PageTest, BodyLinesAreTheDisplayedLines) {
    body().setLineWrapMode(QPlainTextEdit::WidgetWidth);  // "Wordwrap message" ticked
    std::string paragraph;
    for (int i = 0; i < 60; ++i) paragraph += "word" + std::to_string(i) + " ";
    // Makes three blocks: the long paragraph, "short" and "forced" parted by a line separator
    // inside one block, and an empty block after the last newline. The separator has to split a
    // line just as wrapping does, while the empty last block yields no line.
    body().setPlainText(QString::fromStdString(paragraph) + "\nshort" + QChar(QChar::LineSeparator) +
                        "forced\n");
    const Lines lines = page.bodyLines();
    // Two of the lines are "short" and "forced", so more than four means that the paragraph of 410
    // characters was broken into at least three. It also keeps the index size() - 2 in range.
    ASSERT_GT(lines.size(), 4u) << "the paragraph wraps";
    EXPECT_EQ(lines[lines.size() - 2], "short");
    EXPECT_EQ(lines.back(), "forced");
    std::string joined;
    // Joins everything but the last two lines. The result equals the paragraph only if each
    // wrapped line keeps the blank at its end and no character is lost or doubled at a break.
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) joined += lines[i];
    EXPECT_EQ(joined, paragraph);

    // Saved and loaded again, each displayed line is a line of its own, its
    // trailing blank kept.
    prompts.files.push_back(dir.file("wrap.qcm"));
    page.mSaveClick();
    page.LoadMessage(dir.file("wrap.qcm"));
    // Loading ends each line with a newline, which leaves one empty block at the end: five lines
    // give six blocks.
    EXPECT_EQ(body().document()->blockCount(), static_cast<int>(lines.size()) + 1);
    EXPECT_EQ(body().document()->firstBlock().text().toStdString(), lines.front());

    body().setLineWrapMode(QPlainTextEdit::NoWrap);
    body().setPlainText(QString::fromStdString(paragraph));
    EXPECT_EQ(page.bodyLines(), Lines{paragraph});
}

// A newline ends a line and does not begin another: "a\n" is one line, "a\n\n" is two, and "\n"
// alone is one empty line. One such empty line is enough for hasContent(), as is a subject without
// any body.
TEST_F(PageTest, ContentCountsAnEmptyLine) {
    struct Case {
        QString subject, body;
        Lines lines;
        bool content;
    } cases[] = {
        {"", "", {}, false}, {"", "\n", {""}, true}, {"", "a\n", {"a"}, true}, {"", "a\n\n", {"a", ""}, true},
        {"s", "", {}, true},
    };
    for (const auto& c : cases) {
        subject().setText(c.subject);
        body().setPlainText(c.body);
        EXPECT_EQ(page.bodyLines(), c.lines) << c.body.toStdString();
        EXPECT_EQ(page.hasContent(), c.content) << c.body.toStdString();
    }
}

TEST_F(PageTest, ClearMessageKeepsTheAttachments) {
    prompts.files.push_back("/tmp/a.zip");
    // Added before settle(), so that the change made by the attachment itself is not mistaken for
    // one made by the clearing.
    page.aAddClick();
    settle();
    // With both fields empty the command still refreshes the status once, but the flag stays
    // clear.
    click("mClear");
    EXPECT_FALSE(state.changed(Document::Message)) << "nothing to clear";
    EXPECT_EQ(state.updates, 1);
    subject().setText("s");
    body().setPlainText("b");
    settle();
    click("mClear");
    EXPECT_TRUE(state.changed(Document::Message));
    EXPECT_EQ(subject().text(), "");
    EXPECT_TRUE(body().toPlainText().isEmpty());
    EXPECT_EQ(listed(), Lines{"/tmp/a.zip"});
}

TEST_F(PageTest, AddAttachment) {
    settle();
    // No path is queued, so the dialog is cancelled. Unlike loading and saving, adding then makes
    // no refresh.
    click("aAdd");
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "");
    EXPECT_EQ(prompts.asked[0].filter,
              "All files|*.*|Archives|*.zip;*.rar;*.arj|Programs|*.exe;*.com|Images|*.bmp;*.gif;*.jpe|"
              "Sound|*.wav;*.mid;*.mp3;*.au");
    EXPECT_EQ(state.updates, 0) << "a cancelled dialog refreshes nothing";

    for (const char* path : {"/d/b.txt", "/d/C.txt", "/d/a.txt"}) {
        prompts.files.push_back(path);
        click("aAdd");
    }
    // The order ignores letter case; a plain byte comparison would put C.txt first, as capitals
    // come before small letters.
    EXPECT_EQ(listed(), (Lines{"/d/a.txt", "/d/b.txt", "/d/C.txt"}));
    EXPECT_TRUE(state.changed(Document::Message));

    settle();
    // A path already listed with exactly the same letters is dropped without setting the flag or
    // refreshing, here at both ends of the sorted list.
    for (const char* path : {"/d/a.txt", "/d/C.txt"}) {  // first and last entry again
        prompts.files.push_back(path);
        click("aAdd");
    }
    EXPECT_EQ(page.attachmentCount(), 3);
    EXPECT_FALSE(state.changed(Document::Message));
    EXPECT_EQ(state.updates, 0);

    prompts.files.push_back("/d/c.txt");  // another letter case is another file
    click("aAdd");
    // Sorting treats C.txt and c.txt as equal while the test for duplicates does not. The new
    // entry is therefore kept, and goes behind the equal one that was there first.
    EXPECT_EQ(listed(), (Lines{"/d/a.txt", "/d/b.txt", "/d/C.txt", "/d/c.txt"}));
    EXPECT_TRUE(state.changed(Document::Message));
    EXPECT_EQ(page.attachments(), listed());
}

TEST_F(PageTest, RemoveAndClearAttachments) {
    for (const char* path : {"/a", "/b", "/c"}) {
        prompts.files.push_back(path);
        page.aAddClick();
    }
    settle();
    // Without a selection the command removes nothing and leaves the flag clear, yet refreshes
    // once.
    click("aDelete");
    EXPECT_FALSE(state.changed(Document::Message)) << "nothing selected";
    EXPECT_EQ(state.updates, 1);

    // Making a row current also selects it, which is what the deletion goes by.
    aList().setCurrentRow(1);
    aList().setFocus();
    QTest::keyClick(&aList(), Qt::Key_Delete);
    EXPECT_EQ(page.attachments(), (Lines{"/a", "/c"}));
    EXPECT_EQ(listed(), (Lines{"/a", "/c"}));
    EXPECT_TRUE(state.changed(Document::Message));
    // A neighbour selected in its place would be removed by a second press of Delete.
    EXPECT_TRUE(aList().selectedItems().isEmpty()) << "no neighbour selected in its place";

    aList().setCurrentRow(0);
    click("aDelete");
    EXPECT_EQ(listed(), Lines{"/c"});

    settle();
    click("aClear");
    EXPECT_TRUE(state.changed(Document::Message));
    EXPECT_EQ(page.attachmentCount(), 0);
    settle();
    click("aClear");
    EXPECT_FALSE(state.changed(Document::Message)) << "an empty list is no change";
    EXPECT_EQ(state.updates, 1);
}

TEST_F(PageTest, TheEmptySubjectFieldSaysWhatItIsFor) {
    EXPECT_EQ(subject().placeholderText(), "Subject");
    // The placeholder is no subject: the page has nothing to save, and a saved
    // message holds an empty one.
    EXPECT_FALSE(page.hasContent());
    prompts.files.push_back(dir.file("empty.qcm"));
    click("mSave");
    // Compared byte for byte: lines end in CR LF, and with both counts at 0 the [Body] and
    // [Attachments] sections are left out altogether.
    EXPECT_EQ(dir.read("empty.qcm"), "[Message]\r\nSubject=\r\nBody=0\r\nAttachments=0\r\n");
}

// The reading rules end a file's text at a NUL: one pasted into the subject or
// the body would cut the message file there on the next load.
TEST_F(PageTest, APastedNulGoesIntoTheMessageFileAsABlank) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The NUL is joined on as a QChar because inside a plain literal it would end the string, and
    // "world" would never reach the clipboard.
    clipboard->setText(QString("Hello") + QChar(0) + "world");
    subject().paste();
    clipboard->setText(QString("one") + QChar(0) + "two\nthree");
    body().paste();
    settle();
    prompts.files.push_back(dir.file("out.qcm"));
    click("mSave");
    EXPECT_EQ(dir.read("out.qcm").find('\0'), std::string::npos);
    const MessageDocument saved = readMessageFile(dir.file("out.qcm"));
    EXPECT_EQ(saved.subject, "Hello world");
    EXPECT_EQ(saved.body, (Lines{"one two", "three"}));
    // Empties the page first, so that the texts checked below can only come from the file.
    page.mClearClick();
    page.LoadMessage(dir.file("out.qcm"));
    EXPECT_EQ(subject().text(), "Hello world");
    EXPECT_EQ(page.bodyLines(), (Lines{"one two", "three"}));
}

// Text pasted from web pages and word processors carries no-break spaces; the
// file, the comparison on loading and the text mailed all keep them.
TEST_F(PageTest, NoBreakSpacesStayInTheBody) {
    const std::string nbsp = fromQString(QString(QChar(0xA0)));
    // The two files differ only in the kind of space. Qt's toPlainText() turns U+00A0 into an
    // ordinary blank, so a page comparing by it would find both equal and miss the change when
    // soft.qcm is loaded.
    writeMessageFile(dir.file("hard.qcm"), {"S", {"10" + nbsp + "km", "end"}, {}});
    writeMessageFile(dir.file("soft.qcm"), {"S", {"10 km", "end"}, {}});
    page.LoadMessage(dir.file("hard.qcm"));
    // bodyText() ends every line with a newline, the last one included, whereas bodyLines() gives
    // the bare lines.
    EXPECT_EQ(page.bodyText(), "10" + nbsp + "km\nend\n");
    settle();
    page.LoadMessage(dir.file("hard.qcm"));
    EXPECT_FALSE(state.changed(Document::Message)) << "the same file again is no change";
    page.LoadMessage(dir.file("soft.qcm"));
    EXPECT_TRUE(state.changed(Document::Message));
    EXPECT_EQ(page.bodyLines(), (Lines{"10 km", "end"}));
    EXPECT_EQ(page.bodyText(), "10 km\nend\n");
}

TEST_F(PageTest, SubjectStaysOneLine) {
    // The pair CR LF becomes one blank, not two.
    subject().setText("one\r\ntwo\nthree");
    EXPECT_EQ(subject().text(), "one two three");
    EXPECT_TRUE(state.changed(Document::Message));
}

// The body is left with Tab like every other field, so the attachment
// commands stay in reach of the keyboard; Tab types no tab character.
TEST_F(PageTest, TabLeavesTheBodyAndShiftTabComesBack) {
    body().setFocus();
    QTest::keyClicks(&body(), "Dear {tn},");
    QTest::keyClick(&body(), Qt::Key_Tab);
    EXPECT_EQ(body().toPlainText().toStdString(), "Dear {tn},");
    // focusWidget() is null while no widget of the program has the focus, so this relies on the
    // fixture having waited for the window to become active.
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "aClear");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), &body());
}

TEST_F(PageTest, Layout) {
    QWidget& panel = *page.findChild<QWidget*>("mPanel");
    for (int width : {300, 520, 900}) {
        page.resize(width, 320);
        // Lets the pending resize and layout events run; the geometry read below would otherwise
        // be that of the previous width.
        QApplication::processEvents();
        // The subject fills the strip up to the format choice at its right end.
        const QWidget& format = *page.findChild<QWidget*>("mFormat");
        // QRect::right() is the last pixel inside, so adding 1 gives the edge. In a panel 300 wide
        // the format choice ends at 297, and the subject ends 3 pixels before the choice begins.
        EXPECT_EQ(format.geometry().right() + 1, panel.width() - 3) << width;
        EXPECT_EQ(subject().geometry().right() + 1, format.x() - 3) << width;
    }
    auto& splitter = *page.findChild<QSplitter*>("mSplitter");
    EXPECT_EQ(splitter.orientation(), Qt::Vertical);
    EXPECT_EQ(splitter.widget(0)->objectName(), "mContainer");
    EXPECT_EQ(splitter.widget(1)->objectName(), "aContainer");
    EXPECT_EQ(splitter.handleWidth(), 4);
    // Asks for a pane of height 0. At least 30 pixels must remain, so neither pane can be
    // collapsed out of sight.
    splitter.setSizes({0, 1000});
    EXPECT_GE(splitter.sizes()[0], 30);
    splitter.setSizes({1000, 0});
    EXPECT_GE(splitter.sizes()[1], 30);
    for (const char* name : {"mClear", "mLoad", "mSave", "aClear", "aAdd", "aDelete"}) {
        auto* button = page.findChild<QToolButton*>(name);
        ASSERT_TRUE(button) << name;
        EXPECT_FALSE(button->accessibleName().isEmpty()) << name;
        EXPECT_EQ(button->toolTip(), button->accessibleName()) << name;
    }
}

}  // namespace
}  // namespace qc::message::test
