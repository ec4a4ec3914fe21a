// MessagePage, the context menu of the subject field and the body editor: its
// items, the editing commands with their keys, and the insertion of generated
// text.
#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include "common/file_text.h"
#include "common/guarded.h"
#include "common/menu_keys.h"
#include "common/text.h"
#include "config/setting_names.h"
#include "message/date_picture.h"
#include "message/message_page.h"
#include "message/text_insertion.h"

namespace qc::message {
namespace {

// Each entry is a label and its patterns, the parts set apart by "|" and the patterns of one label
// by ";".
constexpr const char* kTextFilter =
    "Text files|*.txt|Readme files|*.nfo;*.diz;*.me|Other ASCII files|*.ini;*.bat|All files|*.*";

using Handler = void (MessagePage::*)();

}  // namespace

// Needs subject_ and body_ to exist already, since the loop at the end hooks both fields to the
// menu. The order of the item calls is the order on screen.
void MessagePage::buildPopup() {
    popup_ = new QMenu(this);
    popup_->setObjectName("mPopup");
    // Adds one entry to the given menu. With key 0 it gets no shortcut; otherwise the key is
    // combined with Ctrl, so Qt::Key_X shows as Ctrl+X.
    auto item = [this](QMenu* menu, const char* name, const char* text, Handler handler, int key = 0) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        if (key) {
            // Shown in the menu; the fields hand these keys to the menu.
            action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(key)));
            // With Qt's default context the action would claim Ctrl+C and the like for the whole
            // window, taking them from other widgets.
            action->setShortcutContext(Qt::WidgetShortcut);
        }
        connect(action, &QAction::triggered, this, guarded(prompts_, this, handler));
        return action;
    };
    QMenu* insert = popup_->addMenu("&Insert");
    insert->setObjectName("mpInsertMenu");
    insert->menuAction()->setObjectName("mpInsert");
    item(insert, "mpFrom", "&Name", &MessagePage::mpFromClick);
    item(insert, "mpMail", "&E-Mail adress", &MessagePage::mpMailClick);
    item(insert, "mpTime", "&Time", &MessagePage::mpTimeClick);
    item(insert, "mpDate", "&Date", &MessagePage::mpDateClick);
    item(insert, "mpDay", "Day of &week", &MessagePage::mpDayClick);
    // The bar, file and signature actions are kept in members because mPopupPopup shows or hides
    // them by field.
    mpBar_ = item(insert, "mpBar", "&Bar", &MessagePage::mpBarClick);
    mpFile_ = item(insert, "mpFile", "&File...", &MessagePage::mpFileClick);
    popup_->setDefaultAction(item(popup_, "mpChars", "Special &character", &MessagePage::mpCharsClick));
    mpSign_ = item(popup_, "mpSign", "Add &signature", &MessagePage::mpSignClick);
    popup_->addSeparator()->setObjectName("N1");
    item(popup_, "mpCut", "Cut", &MessagePage::mpCutClick, Qt::Key_X);
    item(popup_, "mpCopy", "Copy", &MessagePage::mpCopyClick, Qt::Key_C);
    item(popup_, "mpPaste", "Paste", &MessagePage::mpPasteClick, Qt::Key_V);
    item(popup_, "mpDelete", "Delete", &MessagePage::mpDeleteClick, Qt::Key_Delete);
    popup_->addSeparator()->setObjectName("N2");
    item(popup_, "mpSelectAll", "Select all", &MessagePage::mpSelectAllClick, Qt::Key_A);

    for (QWidget* field : {static_cast<QWidget*>(subject_), static_cast<QWidget*>(body_)}) {
        takeMenuKeys(*field, *popup_);
        // Makes the field emit customContextMenuRequested in place of opening Qt's own edit menu.
        field->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(field, &QWidget::customContextMenuRequested, this,
                guarded(prompts_, [this, field](const QPoint& pos) {
                    // The editor reports the point on its viewport.
                    QWidget* origin = field == body_ ? body_->viewport() : field;
                    openPopup(field, origin->mapToGlobal(pos));
                }));
    }
}

// The target is set first, as mPopupPopup reads it, and the width is asked for only after items
// were hidden or shown. The menu is centred on the point: 200 wide at x 500, it opens at x 400.
void MessagePage::openPopup(QWidget* field, const QPoint& globalPos) {
    target_ = field;
    mPopupPopup();
    popup_->popup(QPoint(globalPos.x() - popup_->sizeHint().width() / 2, globalPos.y()));
}

// Bar, file and signature are offered for the body only; the subject is a single line.
void MessagePage::mPopupPopup() {
    const bool body = target_ == body_;
    mpBar_->setVisible(body);
    mpFile_->setVisible(body);
    mpSign_->setVisible(body);
}

// target_ stays set after the menu closes, so the focus check keeps a command from changing a
// field the user has since left.
QWidget* MessagePage::focusedTarget() const {
    return target_ && target_->hasFocus() ? target_ : nullptr;
}

// Both Qt calls drop the selection before inserting, so an empty text just removes it. A null
// field fails both casts and nothing happens.
void MessagePage::replaceSelection(QWidget* field, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->insert(text);
    else if (auto* editor = qobject_cast<QPlainTextEdit*>(field))
        editor->insertPlainText(text);
}

// The two editors share no base class with these commands, so each command picks the field by
// pointer. Without a focused target it does nothing.
void MessagePage::mpCutClick() {
    if (QWidget* t = focusedTarget()) t == subject_ ? subject_->cut() : body_->cut();
}

void MessagePage::mpCopyClick() {
    if (QWidget* t = focusedTarget()) t == subject_ ? subject_->copy() : body_->copy();
}

void MessagePage::mpPasteClick() {
    if (QWidget* t = focusedTarget()) t == subject_ ? subject_->paste() : body_->paste();
}

void MessagePage::mpDeleteClick() {
    QWidget* t = focusedTarget();
    if (t == subject_) {
        // QLineEdit::del would remove the character right of the caret when nothing is selected,
        // hence the check.
        if (subject_->hasSelectedText()) subject_->del();
    } else if (t == body_) {
        // textCursor returns a copy; the removal through it changes the document, and setting it
        // back moves the editor's own caret there.
        QTextCursor cursor = body_->textCursor();
        if (!cursor.hasSelection()) return;
        cursor.removeSelectedText();
        body_->setTextCursor(cursor);
    }
}

void MessagePage::mpSelectAllClick() {
    if (QWidget* t = focusedTarget()) t == subject_ ? subject_->selectAll() : body_->selectAll();
}

void MessagePage::insertIntoTarget(const std::string& text) {
    if (QWidget* t = focusedTarget()) replaceSelection(t, toQString(text));
}

// Leaves early so that the clock and the system locale are read only when there is a field to
// fill.
void MessagePage::insertPicture(std::string_view picture) {
    if (!focusedTarget()) return;
    insertIntoTarget(formatPicture(picture, clockTime(clock_()), localeNames(QLocale::system())));
}

void MessagePage::mpFromClick() {
    insertIntoTarget(settings_.text(setting::Mail::FromName));
}
void MessagePage::mpMailClick() {
    insertIntoTarget(settings_.text(setting::Mail::FromMail));
}

void MessagePage::mpTimeClick() {
    // A format number for which timePicture has no picture inserts nothing; the date command works
    // the same way.
    if (auto picture = timePicture(settings_.integer(setting::Insert::TimeFormat))) insertPicture(*picture);
}

void MessagePage::mpDateClick() {
    if (auto picture = datePicture(settings_.integer(setting::Insert::DateFormat))) insertPicture(*picture);
}

void MessagePage::mpDayClick() {
    insertPicture(kWeekdayPicture);
}

void MessagePage::mpBarClick() {
    insertIntoTarget(
        barText(settings_.text(setting::Insert::BarChar), settings_.integer(setting::Insert::BarLength)));
}

// Goes straight to the body without the focus check, so focus lost to the file prompt does not
// matter. A cancelled prompt changes nothing.
void MessagePage::mpFileClick() {
    auto path = prompts_.openFile("", kTextFilter);
    if (!path) return;
    body_->insertPlainText(toQString(fileInsertionText(readTextFile(*path))));
}

void MessagePage::mpSignClick() {
    // Added after the last line whatever the caret and selection are; a last
    // line without its line break gets one first.
    QTextCursor end(body_->document());
    end.movePosition(QTextCursor::End);
    // Either way one blank line precedes the name: a body "Hi" gets two breaks, while "Hi" with
    // its line break already ends in an empty block and gets one.
    QString lines = end.block().text().isEmpty() ? QString() : QStringLiteral("\n");
    lines += '\n' + toQString(settings_.text(setting::Mail::FromName)) + '\n' +
             toQString(settings_.text(setting::Mail::FromMail)) + '\n';
    end.insertText(lines);
}

void MessagePage::mpCharsClick() {
    // The field is taken before the prompt and written to directly afterwards; insertIntoTarget
    // would test the focus again and could drop the picked character.
    QWidget* t = focusedTarget();
    if (!t) return;
    if (auto picked = prompts_.pickCharacter(fromQString(t->font().family())))
        replaceSelection(t, toQString(*picked));
}

}  // namespace qc::message
