/*
 * Opens the page's context menu with synthetic right clicks, triggers its commands by object name
 * or by key, and compares the field, the clipboard and the scripted prompts. Opening the menu
 * fixes its target field, and the editing commands and most insertions act only while that target
 * also has the focus. Most tests therefore call prepare(), which sets the text and selection,
 * gives the field the focus and opens the menu on it, before they trigger anything. Inserting a
 * file and adding the signature always go to the body, whatever the target.
 */
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QScreen>

#include "common/file_error.h"
#include "page_fixture.h"

namespace qc::message::test {
namespace {

// Adds to the page fixture known settings, a stopped clock and helpers that treat the subject and
// the body alike. The helpers take the field as a QWidget and tell the two apart by address, so a
// loop over fields() can run the same checks on both.
class PopupTest : public PageTest {
protected:
    PopupTest() {
        // These values decide the texts expected further down: date format 4 gives 19990305, time
        // format 1 gives 14:07:09, and the bar repeats only the first character of "=#", 12 times.
        settings.values = {
            {setting::Mail::FromName.name, "Ann Smith"}, {setting::Mail::FromMail.name, "ann@example.com"},
            {setting::Insert::BarChar.name, "=#"},       {setting::Insert::BarLength.name, "12"},
            {setting::Insert::DateFormat.name, "4"},     {setting::Insert::TimeFormat.name, "1"}};
        // A fixed moment, so that inserted dates and times can be compared as whole strings.
        page.setClock([] { return QDateTime(QDate(1999, 3, 5), QTime(14, 7, 9)); });
        // Away from the screen's edges, so that the menu stands where it opens.
        page.move(150, 100);
        QApplication::processEvents();
    }

    // Opens the menu the way a right click does, and closes it again.
    void rightClick(QWidget& field) {
        // The plain text editor is a scroll area whose mouse events arrive at its viewport, while
        // the line edit takes them itself.
        QWidget* receiver = &field == &body() ? body().viewport() : &field;
        const QPoint at(20, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, receiver->mapToGlobal(at));
        // sendEvent() returns once the handler is done and the menu must not block in it, as its
        // position is read while it still stands open.
        QApplication::sendEvent(receiver, &event);
        // Stays -1 when no menu came up, which a test can tell from a real position.
        lastMenuX = page.popupMenu().isVisible() ? page.popupMenu().geometry().center().x() : -1;
        lastMouseX = receiver->mapToGlobal(at).x();
        page.popupMenu().hide();
    }
    QAction& action(const char* name) { return *page.popupMenu().findChild<QAction*>(name); }
    // Searches the whole page, so that actions in the Insert submenu are found as well; the result
    // is null for an unknown name.
    QAction* findAction(const char* name) {
        for (QAction* a : page.findChildren<QAction*>())
            if (a->objectName() == name) return a;
        return nullptr;
    }
    // The name has to be that of an existing action, as the result is used unchecked.
    void trigger(const char* name) { findAction(name)->trigger(); }
    // A field holding "hello world" with "world" selected, the menu opened on it.
    void prepare(QWidget& field) {
        if (&field == &subject()) {
            subject().setText("hello world");
            // Start and length here, against two positions for the body below: 6 and 5 select the
            // same "world" as 6 to 11.
            subject().setSelection(6, 5);
        } else {
            body().setPlainText("hello world");
            QTextCursor c = body().textCursor();
            c.setPosition(6);
            // KeepAnchor leaves the anchor at 6 and moves only the caret, which makes the
            // selection.
            c.setPosition(11, QTextCursor::KeepAnchor);
            // textCursor() hands out a copy, so the selection takes effect only when it is set
            // back.
            body().setTextCursor(c);
        }
        // The field needs the focus as well as the menu opened on it; without either, the commands
        // under test would do nothing.
        field.setFocus();
        rightClick(field);
    }
    QString textOf(QWidget& field) { return &field == &subject() ? subject().text() : body().toPlainText(); }
    QString selectedIn(QWidget& field) {
        return &field == &subject() ? subject().selectedText() : body().textCursor().selectedText();
    }
    int caretIn(QWidget& field) {
        return &field == &subject() ? subject().cursorPosition() : body().textCursor().position();
    }
    QWidget& other(QWidget& field) {
        // Both sides are cast because the two editor types have no conversion to each other, and
        // the conditional needs one common type.
        return &field == &subject() ? static_cast<QWidget&>(body()) : static_cast<QWidget&>(subject());
    }
    std::vector<QWidget*> fields() { return {&subject(), &body()}; }

    int lastMenuX = -1, lastMouseX = 0;
};

TEST_F(PopupTest, MenuItemsInOrder) {
    QMenu& menu = page.popupMenu();
    EXPECT_EQ(menu.objectName(), "mPopup");
    std::vector<std::string> items;
    // Separators are written as "-", so one comparison covers the order, the labels with their
    // access keys and the grouping.
    for (QAction* a : menu.actions()) items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"&Insert", "Special &character", "Add &signature", "-", "Cut",
                                               "Copy", "Paste", "Delete", "-", "Select all"}));
    std::vector<std::string> inserts;
    for (QAction* a : menu.actions().front()->menu()->actions()) inserts.push_back(a->text().toStdString());
    EXPECT_EQ(inserts, (std::vector<std::string>{"&Name", "&E-Mail adress", "&Time", "&Date", "Day of &week",
                                                 "&Bar", "&File..."}));
    EXPECT_EQ(menu.defaultAction(), findAction("mpChars"));
    EXPECT_EQ(findAction("mpCut")->shortcut(), QKeySequence("Ctrl+X"));
    EXPECT_EQ(findAction("mpDelete")->shortcut(), QKeySequence("Ctrl+Del"));
    EXPECT_EQ(findAction("mpSelectAll")->shortcut(), QKeySequence("Ctrl+A"));
}

TEST_F(PopupTest, OpeningSetsTheTargetAndTheItemsShown) {
    // Until a menu has been opened there is no target at all.
    EXPECT_EQ(page.popupTarget(), nullptr);
    struct Case {
        QWidget* field;
        bool bodyItems;
    } cases[] = {{&subject(), false}, {&body(), true}, {&subject(), false}};
    // The subject comes again after the body, which shows that the items for the body alone are
    // hidden once more and not just at the start.
    for (const auto& c : cases) {
        rightClick(*c.field);
        EXPECT_EQ(page.popupTarget(), c.field);
        // The bar, the file and the signature are offered in the body only. This reads the
        // action's own property, so it holds although rightClick() has already closed the menu.
        for (const char* name : {"mpBar", "mpFile", "mpSign"})
            EXPECT_EQ(findAction(name)->isVisible(), c.bodyItems) << name;
        for (const char* name : {"mpFrom", "mpMail", "mpTime", "mpDate", "mpDay", "mpChars"})
            EXPECT_TRUE(findAction(name)->isVisible()) << name;
        // Stops here if no menu came up, as the position compared next would mean nothing.
        ASSERT_NE(lastMenuX, -1) << "menu shown";
        EXPECT_NEAR(lastMenuX, lastMouseX, 2) << "centred on the mouse";
    }
}

TEST_F(PopupTest, EditingCommands) {
    for (QWidget* field : fields()) {
        SCOPED_TRACE(field->objectName().toStdString());
        QClipboard& clip = *QApplication::clipboard();

        prepare(*field);
        // Set after prepare() and before the command, so that "world" can only have come from the
        // copying.
        clip.setText("clip");
        trigger("mpCopy");
        EXPECT_EQ(clip.text(), "world");

        prepare(*field);
        // prepare() changes the text and with it the flag; clearing it here leaves the cut as the
        // only cause of the change checked below.
        settle();
        trigger("mpCut");
        EXPECT_EQ(clip.text(), "world");
        EXPECT_EQ(textOf(*field), "hello ");
        EXPECT_TRUE(state.changed(Document::Message));

        prepare(*field);
        clip.setText("there");
        trigger("mpPaste");
        EXPECT_EQ(textOf(*field), "hello there");

        prepare(*field);
        // Deleting must leave the clipboard alone, unlike cutting, so it is given a text of its
        // own.
        clip.setText("clip");
        trigger("mpDelete");
        EXPECT_EQ(textOf(*field), "hello ");
        EXPECT_EQ(clip.text(), "clip");
        trigger("mpDelete");  // nothing selected: nothing removed
        EXPECT_EQ(textOf(*field), "hello ");

        prepare(*field);
        trigger("mpSelectAll");
        EXPECT_EQ(selectedIn(*field), "hello world");
    }
}

TEST_F(PopupTest, CommandsNeedTheTargetToHaveTheFocus) {
    for (QWidget* field : fields()) {
        SCOPED_TRACE(field->objectName().toStdString());
        prepare(*field);
        // The target stays the field the menu was opened on, only the focus moves away. The file
        // and signature commands are not in the list below, as they work without the focus.
        other(*field).setFocus();
        QApplication::clipboard()->setText("clip");
        for (const char* name : {"mpCut", "mpCopy", "mpPaste", "mpDelete", "mpSelectAll", "mpFrom", "mpMail",
                                 "mpTime", "mpDate", "mpDay", "mpBar", "mpChars"})
            trigger(name);
        EXPECT_EQ(textOf(*field), "hello world");
        // The line edit drops its selection when it loses the focus; the
        // editor keeps it. Neither is selected whole.
        EXPECT_EQ(selectedIn(*field), field == &subject() ? "" : "world");
        EXPECT_EQ(QApplication::clipboard()->text(), "clip");
        // The character command would have asked for a character; an empty record shows that it
        // stopped before its dialog.
        EXPECT_TRUE(prompts.asked.empty()) << "no character window";
    }
}

TEST_F(PopupTest, KeysRunTheMenuCommandsOfTheLastTarget) {
    QClipboard& clip = *QApplication::clipboard();
    body().setPlainText("body text");
    body().setFocus();
    body().selectAll();
    clip.setText("clip");
    QTest::keyClick(&body(), Qt::Key_C, Qt::ControlModifier);
    // Ctrl+C runs the menu's command and not the editor's own copying. Without a target it does
    // nothing, even with the whole text selected.
    EXPECT_EQ(clip.text(), "clip") << "no menu opened yet";

    // The target is now the subject while the keys go to the body, so neither copying nor cutting
    // may happen.
    rightClick(subject());
    body().setFocus();
    QTest::keyClick(&body(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&body(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clip.text(), "clip") << "the menu was opened last on the subject";
    EXPECT_EQ(body().toPlainText(), "body text");

    rightClick(body());
    QTest::keyClick(&body(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip.text(), "body text");

    prepare(subject());
    // From here each key builds on the last: Ctrl+Del removes "world", Ctrl+A selects the
    // remaining "hello ", Ctrl+X empties the field, and two pastes give "hello hello " with the
    // blanks kept.
    QTest::keyClick(&subject(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(subject().text(), "hello ");
    QTest::keyClick(&subject(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(subject().selectedText(), "hello ");
    QTest::keyClick(&subject(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(subject().text(), "");
    QTest::keyClick(&subject(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&subject(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(subject().text(), "hello hello ");
}

// The clock stands at Friday, 5 March 1999, 14:07:09.
TEST_F(PopupTest, InsertionReplacesTheSelection) {
    // Qt counts the days of the week from Monday as 1, so day 5 is Friday. Its name comes from the
    // system locale and is not spelled out, which lets the test pass in any language.
    struct Case {
        const char* item;
        QString inserted;
    } cases[] = {
        {"mpFrom", "Ann Smith"}, {"mpMail", "ann@example.com"},           {"mpDate", "19990305"},
        {"mpTime", "14:07:09"},  {"mpDay", QLocale::system().dayName(5)}, {"mpBar", "============"},
    };
    for (QWidget* field : fields())
        for (const auto& c : cases) {
            SCOPED_TRACE(field->objectName().toStdString() + " " + c.item);
            prepare(*field);
            settle();
            trigger(c.item);
            const QString expected = "hello " + c.inserted;
            EXPECT_EQ(textOf(*field), expected);
            // The caret ends behind the inserted text: for the bar that is 6 characters of "hello
            // " plus 12, position 18.
            EXPECT_EQ(caretIn(*field), expected.size());
            EXPECT_TRUE(state.changed(Document::Message));
        }
}

TEST_F(PopupTest, DateAndTimeFollowTheSettingsAtTheTimeOfTheCommand) {
    const QLocale locale = QLocale::system();
    prepare(subject());
    // Changed after the menu was opened and before the command runs, so a value remembered at
    // opening would give the old format.
    settings.values[setting::Insert::DateFormat] = "0";
    trigger("mpDate");
    EXPECT_EQ(subject().text(), "hello " + locale.dayName(5) + ", 5 " + locale.monthName(3) + " 1999");

    for (const char* format : {setting::Insert::DateFormat.name, setting::Insert::TimeFormat.name})
        for (const char* index : {"5", "-1", "99"}) {
            prepare(subject());
            settings.values[format] = index;
            // Both sides may be plain character pointers; the std::string makes this compare the
            // letters and not the addresses.
            trigger(format == std::string(setting::Insert::DateFormat.name) ? "mpDate" : "mpTime");
            EXPECT_EQ(subject().text(), "hello world") << format << index;
            EXPECT_EQ(subject().selectedText(), "world");
        }
}

// An empty name or bar character is still inserted, and replacing "world" by an empty text deletes
// it. A format index out of range, by contrast, leaves the selection alone.
TEST_F(PopupTest, EmptySettingsOnlyDeleteTheSelection) {
    settings.values[setting::Mail::FromName] = "";
    settings.values[setting::Insert::BarChar] = "";
    for (const char* item : {"mpFrom", "mpBar"}) {
        prepare(body());
        trigger(item);
        EXPECT_EQ(body().toPlainText(), "hello ") << item;
    }
}

TEST_F(PopupTest, InsertFile) {
    dir.write("lf.txt", "first\nsecond\n");
    // CR LF, a lone CR and the end of the text each end a line. The text stops at the NUL, so
    // "binary" is dropped and "three" gets the newline it lacked.
    dir.write("open.txt", std::string("one\r\ntwo\rthree") + '\0' + "binary");
    // The leading mark has the file read as UTF-8 and is itself not inserted.
    dir.write("utf8.txt", "\xEF\xBB\xBF\xCE\xA9mega \xE5\xB1\xB1\xE7\x94\xB0\n");  // a mark, Ωmega 山田
    // These bytes are no valid UTF-8 and carry no mark. The e is written as \x65 because e is a
    // hex digit and would otherwise be drawn into the escape before it.
    dir.write("old.txt", "Gr\xFC\xDF\x65 \x80\r\n");  // Windows-1252: Grüße €
    struct Case {
        const char* file;
        QString inserted;
    } cases[] = {{"lf.txt", "first\nsecond\n"},
                 {"open.txt", "one\ntwo\nthree\n"},
                 {"utf8.txt", QString::fromUtf8("\u03A9mega \u5C71\u7530\n")},
                 {"old.txt", QString::fromUtf8("Gr\u00FC\u00DFe \u20AC\n")}};
    for (const auto& c : cases) {
        prepare(body());
        // Makes the subject the target, yet the text still has to replace "world" in the body.
        rightClick(subject());  // neither the target nor the focus matters
        // The record grows with every dialog; emptying it keeps asked[0] the one opened in this
        // round.
        prompts.asked.clear();
        prompts.files.push_back(dir.file(c.file));
        trigger("mpFile");
        EXPECT_EQ(prompts.asked[0].text, "");
        EXPECT_EQ(
            prompts.asked[0].filter,
            "Text files|*.txt|Readme files|*.nfo;*.diz;*.me|Other ASCII files|*.ini;*.bat|All files|*.*");
        EXPECT_EQ(body().toPlainText(), "hello " + c.inserted);
    }

    prepare(body());
    trigger("mpFile");  // cancelled
    EXPECT_EQ(body().toPlainText(), "hello world");
    const std::string missing = dir.file("missing.txt");
    prompts.files.push_back(missing);
    trigger("mpFile");  // the error ends the command and is shown
    // Triggered from the menu, the error arrives in prompts.errors and does not leave trigger() as
    // an exception, so no try is needed here.
    EXPECT_EQ(prompts.errors, std::vector<std::string>{"Cannot open file " + missing});
    EXPECT_EQ(body().toPlainText(), "hello world");
}

// The signature is a blank line, the name and the address, each ended by a newline. An unfinished
// last line is ended first, so "text" and "text\n" give the same result. An empty name still takes
// up its line, which is why the empty body begins with two newlines.
TEST_F(PopupTest, SignatureGoesAfterTheLastLine) {
    struct Case {
        QString body;
        QString name;
        QString expected;
    } cases[] = {
        {"text", "Ann Smith", "text\n\nAnn Smith\nann@example.com\n"},
        {"text\n", "Ann Smith", "text\n\nAnn Smith\nann@example.com\n"},
        {"", "", "\n\nann@example.com\n"},
    };
    for (const auto& c : cases) {
        settings.values[setting::Mail::FromName] = c.name.toStdString();
        body().setPlainText(c.body);
        QTextCursor cursor = body().textCursor();
        cursor.setPosition(0);
        // Position 2 does not exist in an empty body, so that case goes without a selection and
        // skips the checks on it below.
        if (!c.body.isEmpty()) cursor.setPosition(2, QTextCursor::KeepAnchor);
        body().setTextCursor(cursor);
        subject().setFocus();  // the focus is not tested
        trigger("mpSign");
        EXPECT_EQ(body().toPlainText(), c.expected);
        if (c.body.isEmpty()) continue;
        EXPECT_EQ(body().textCursor().selectionStart(), 0);
        EXPECT_EQ(body().textCursor().selectionEnd(), 2) << "selection kept";
    }
    settings.values[setting::Mail::FromName] = "";
    body().setPlainText("text");
    trigger("mpSign");
    EXPECT_EQ(page.bodyLines(), (std::vector<std::string>{"text", "", "", "ann@example.com"}));
}

TEST_F(PopupTest, SpecialCharacterInTheTargetsFont) {
    // Two different fonts, so that the name passed to the character window shows which field it
    // was taken from.
    subject().setFont(QFont("Courier New"));
    body().setFont(QFont("Times New Roman"));
    for (QWidget* field : fields()) {
        SCOPED_TRACE(field->objectName().toStdString());
        prepare(*field);
        prompts.asked.clear();
        // The three UTF-8 bytes of U+20AC; they have to arrive in the field as one character.
        prompts.chars.push_back("\xE2\x82\xAC");
        trigger("mpChars");
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_EQ(prompts.asked[0].kind, "char");
        EXPECT_EQ(prompts.asked[0].text, field == &subject() ? "Courier New" : "Times New Roman");
        EXPECT_EQ(textOf(*field), QString("hello ") + QChar(0x20AC));

        prepare(*field);
        // No character is queued this time, and a cancelled choice must not delete the selected
        // "world".
        trigger("mpChars");  // cancelled
        EXPECT_EQ(textOf(*field), "hello world");
    }
}

}  // namespace
}  // namespace qc::message::test
