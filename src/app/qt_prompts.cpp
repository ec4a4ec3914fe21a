/*
 * Puts the program's questions, errors and file choices to the person in modal Qt windows and
 * turns the answers into plain values: a Button, path strings, milliseconds since the epoch, or
 * nothing when the person backs out. Texts go in through toQString or boxText and chosen paths
 * come out through pathFromQString, so callers handle no Qt strings. Each box built here asks
 * owner() for its parent at the moment it opens, because the right parent changes while a send job
 * runs. The file dialogs share makeDialog, and both ways of opening files go through
 * runOpenDialog.
 */
#include "app/qt_prompts.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/paths.h"
#include "common/text.h"

namespace qc::app {
namespace {

// A lone CR separates lines in the program's texts; the box shows them as two.
QString boxText(const std::string& text) {
    QString t = toQString(text);
    // The pair goes first: with the lone CR replaced before it, "a\r\nb" would become "a\n\nb" and
    // show a blank line.
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    return t;
}

// None, and a value outside the enumeration, leave the switch and give a box without a picture.
QMessageBox::Icon qtIcon(Icon icon) {
    switch (icon) {
        case Icon::Information: return QMessageBox::Information;
        case Icon::Warning: return QMessageBox::Warning;
        case Icon::Error: return QMessageBox::Critical;
        case Icon::Question: return QMessageBox::Question;
        case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The caller owns the dialog and deletes it after use; left to its parent, one dialog more would
// stay in memory for each file chosen. It starts in the working directory.
QFileDialog* makeDialog(QWidget* parent, const std::string& title, const std::string& proposedName,
                        const std::string& filter) {
    auto* dialog = new QFileDialog(parent, toQString(title), QDir::currentPath(), qtFilter(filter));
    dialog->setOption(QFileDialog::ReadOnly, false);
    if (!proposedName.empty()) dialog->selectFile(toQString(proposedName));
    return dialog;
}

}  // namespace

QString qtFilter(const std::string& filter) {
    const QStringList parts = toQString(filter).split('|');
    QStringList out;
    // Steps by pairs; a last label without patterns is dropped, so a text without '|' gives an
    // empty filter.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(';');
        // "*.*" means every file; on this platform it would match only names
        // holding a dot.
        for (QString& pattern : patterns)
            if (pattern == "*.*") pattern = "*";
        out << parts[i] + " (" + patterns.join(' ') + ")";
    }
    return out.join(";;");
}

QWidget* QtPrompts::owner() const {
    // While a send job runs the main window is disabled and the person is in
    // the progress window: a box there returns to it when it closes, where
    // one over the main window would leave that window in front of it.
    if (parent_ && !parent_->isEnabled())
        if (QWidget* active = QApplication::activeWindow(); active && active->isEnabled()) return active;
    // Also reached when the main window is disabled but no enabled window is active. A null
    // parent_ makes the box a window of its own.
    return parent_;
}

Button QtPrompts::message(const std::string& title, const std::string& text, Icon icon, Buttons buttons) {
    QMessageBox box(qtIcon(icon), toQString(title), boxText(text), QMessageBox::NoButton, owner());
    QMessageBox::StandardButtons sb;
    if (buttons & static_cast<int>(Button::Ok)) sb |= QMessageBox::Ok;
    if (buttons & static_cast<int>(Button::Yes)) sb |= QMessageBox::Yes;
    if (buttons & static_cast<int>(Button::No)) sb |= QMessageBox::No;
    if (buttons & static_cast<int>(Button::Cancel)) sb |= QMessageBox::Cancel;
    box.setStandardButtons(sb);
    switch (box.exec()) {
        case QMessageBox::Ok: return Button::Ok;
        case QMessageBox::Yes: return Button::Yes;
        case QMessageBox::No: return Button::No;
        case QMessageBox::Cancel: return Button::Cancel;
        default: break;
    }
    // Closing the box with Escape or the close box counts as its way out.
    if (buttons & static_cast<int>(Button::Cancel)) return Button::Cancel;
    // Cancel comes before No because FormCloseQuery takes No as leave without saving, while Cancel
    // keeps the window open. With Yes and No alone the way out is No, which in stopMailingToClose
    // lets the mailing go on.
    if (buttons & static_cast<int>(Button::No)) return Button::No;
    return Button::Ok;
}

// An empty list means the person cancelled.
std::vector<std::string> QtPrompts::runOpenDialog(const std::string& proposedName, const std::string& filter,
                                                  bool several) {
    std::unique_ptr<QFileDialog> dialog(
        makeDialog(owner(), "Select file to load from...", proposedName, filter));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Both modes accept existing files only; they differ in how many may be selected.
    dialog->setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (dialog->exec() != QDialog::Accepted) return {};
    std::vector<std::string> out;
    for (const QString& f : dialog->selectedFiles()) out.push_back(pathFromQString(f));
    return out;
}

std::optional<std::string> QtPrompts::openFile(const std::string& proposedName, const std::string& filter) {
    auto files = runOpenDialog(proposedName, filter, false);
    // Tested before front(), which needs at least one element.
    if (files.empty()) return std::nullopt;
    return files.front();
}

std::vector<std::string> QtPrompts::openFiles(const std::string& proposedName, const std::string& filter) {
    return runOpenDialog(proposedName, filter, true);
}

// Only chooses a path; nothing is created or written here. The same dialog is shown again after a
// refusal, until a name passes both checks or the person cancels.
std::optional<std::string> QtPrompts::saveFile(const std::string& proposedName, const std::string& filter) {
    std::unique_ptr<QFileDialog> dialog(
        makeDialog(owner(), "Select file to save to...", proposedName, filter));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    for (;;) {
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
        const QString chosen = dialog->selectedFiles().front();
        const QFileInfo info(chosen);
        // Existence is part of the test because isWritable is also false for a file not there yet;
        // a new name must reach the question below instead.
        if (info.exists() && !info.isWritable()) {
            QMessageBox::warning(dialog.get(), "Select file to save to...",
                                 chosen + "\nThis file is set read-only.\nUse a different file name.");
            continue;
        }
        // Qt's dialog already asks before replacing; ask before creating too.
        if (!info.exists() &&
            QMessageBox::question(dialog.get(), "Select file to save to...",
                                  chosen + "\nThis file does not exist.\nDo you want to create it?") !=
                QMessageBox::Yes)
            continue;
        return pathFromQString(chosen);
    }
}

// With no picker set, the answer is nothing.
std::optional<std::string> QtPrompts::pickCharacter(const std::string& fontName) {
    if (!picker_) return std::nullopt;
    return picker_(fontName);
}

// Application::showError ends here while prompts are set; its stderr path passes the text through
// errorDisplayText too.
void QtPrompts::showError(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, "Quillcast", boxText(errorDisplayText(message)), QMessageBox::Ok,
                    owner());
    box.exec();
}

// True only when the person pressed the trust button; every other way out of the box is a refusal.
bool QtPrompts::certificateError(const std::string& message, const std::string& fingerprint) {
    // Kept apart from the message, so that errorDisplayText does not touch the fingerprint the
    // person has to compare.
    const QString fingerprintText = "SHA-256 fingerprint of the certificate:\n" + toQString(fingerprint);
    QMessageBox box(QMessageBox::Critical, "Quillcast",
                    boxText(errorDisplayText(message)) + "\n\n" + fingerprintText, QMessageBox::NoButton,
                    owner());
    box.setObjectName("CertificateError");
    box.setInformativeText(
        "Trust it only when you know it is your server's own: compare the fingerprint "
        "with the one its administrator gives you.");
    QPushButton* trust = box.addButton("Trust this certificate", QMessageBox::AcceptRole);
    trust->setObjectName("TrustCertificate");
    trust->setAccessibleName("Trust this certificate");
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    ok->setObjectName("CertificateErrorOk");
    ok->setAccessibleName("OK");
    // Trusting is a choice made on purpose: Enter and Escape keep the refusal.
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    // Compared by pointer, since exec() gives no standard button value for a button added with its
    // own text.
    return box.clickedButton() == trust;
}

std::optional<std::string> QtPrompts::password(const std::string& title, const std::string& text) {
    bool given = false;
    const QString typed =
        QInputDialog::getText(owner(), toQString(title), toQString(text), QLineEdit::Password, {}, &given);
    // The flag, not the text, tells a cancel from an empty password confirmed with OK.
    if (!given) return std::nullopt;
    return typed.toStdString();  // a password goes in UTF-8, as a login sends it
}

std::optional<std::int64_t> QtPrompts::dateTime(const std::string& title, const std::string& text,
                                                std::int64_t proposedMs) {
    // The dialog lives on the stack and deletes its child widgets when the function returns.
    QDialog dialog(owner());
    dialog.setObjectName("DateTimeForm");
    dialog.setWindowTitle(toQString(title));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(boxText(text), &dialog);
    layout->addWidget(label);
    // The proposed moment is shown in local time and converted back to epoch milliseconds at the
    // end.
    auto* edit = new QDateTimeEdit(QDateTime::fromMSecsSinceEpoch(proposedMs), &dialog);
    edit->setObjectName("dtWhen");
    edit->setAccessibleName(toQString(title));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat("yyyy-MM-dd HH:mm");
    label->setBuddy(edit);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setObjectName("dtButtons");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    QWidget::setTabOrder(edit, buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Closing only hides the dialog, so the field can still be read. A moment already past is
    // returned like any other; judging it is left to the caller.
    return edit->dateTime().toMSecsSinceEpoch();
}

}  // namespace qc::app
