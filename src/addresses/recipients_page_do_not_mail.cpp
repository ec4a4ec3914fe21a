// RecipientsPage, the do-not-mail list: its size, its editor and the import
// of unsubscribe replies.
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "addresses/address_entry.h"
#include "addresses/do_not_mail.h"
#include "addresses/recipients_page.h"
#include "addresses/unsubscribe_reply.h"
#include "common/file_text.h"
#include "common/files.h"
#include "common/guarded.h"
#include "common/list_file.h"
#include "common/text.h"
#include "config/setting_names.h"

namespace qc::addresses {
namespace {

constexpr const char* kSavedMailFilter = "Internet Explorer 3 .EML|*.eml|All files|*.*";
constexpr const char* kImportTitle = "Import unsubscribe replies";

QToolButton* textButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setAccessibleName(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    return button;
}

std::string sizeText(std::size_t size) {
    return "Do-not-mail list: " + toDecimal(static_cast<long long>(size)) +
           (size == 1 ? " address" : " addresses");
}

}  // namespace

QWidget* RecipientsPage::buildDoNotMailStrip(QWidget* parent) {
    auto* strip = new QWidget(parent);
    strip->setObjectName("rDoNotMailPanel");
    // One command a line: beside each other they do not fit under a list as
    // narrow as the window lets it be.
    auto* row = new QVBoxLayout(strip);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    rDoNotMail_ = textButton(strip, "rDoNotMail", toQString(sizeText(0)));
    rDoNotMail_->setToolTip("Open the do-not-mail list: nobody on it is ever mailed");
    connect(rDoNotMail_, &QToolButton::clicked, this, guarded(prompts_, [this] { rDoNotMailClick(); }));
    row->addWidget(rDoNotMail_, 0, Qt::AlignLeft);
    QToolButton* import = textButton(strip, "rImportUnsubscribe", "Import unsubscribe replies\u2026");
    import->setToolTip("Add the sender of every saved mail whose subject asks to unsubscribe to the list");
    connect(import, &QToolButton::clicked, this, guarded(prompts_, [this] { rImportUnsubscribeClick(); }));
    row->addWidget(import, 0, Qt::AlignLeft);
    return strip;
}

std::string RecipientsPage::doNotMailPath() const {
    return settings_.text(setting::Send::DoNotMail);
}

void RecipientsPage::showDoNotMailSize() {
    // Read only when the setting names another file or the file changed: the
    // status is refreshed after every mail of a job.
    const std::string path = doNotMailPath();
    const QFileInfo info(toQString(path));
    const std::string seen = path + "\n" + std::to_string(info.lastModified().toMSecsSinceEpoch()) + " " +
                             std::to_string(info.exists() ? info.size() : -1);
    if (seen == doNotMailSeen_) return;
    doNotMailSeen_ = seen;
    std::size_t size = 0;
    // A file that cannot be read shows as empty here; opening it names the fault.
    if (!path.empty() && info.isFile())
        if (const std::optional<std::string> text = tryReadTextFile(path))
            size = DoNotMailList(parseListText(*text)).size();
    const QString text = toQString(sizeText(size));
    rDoNotMail_->setText(text);
    rDoNotMail_->setAccessibleName(text);
}

void RecipientsPage::rDoNotMailClick() {
    const std::string path = doNotMailPath();
    if (path.empty()) return;
    const DoNotMailList list = DoNotMailList::open(path);
    // Not modal to the application: the page stays as it is while the list is edited.
    delete doNotMailForm_;
    doNotMailForm_ = new QDialog(this);
    doNotMailForm_->setObjectName("DoNotMailForm");
    doNotMailForm_->setWindowTitle("Do-not-mail list");
    doNotMailForm_->setAccessibleName("Do-not-mail list");
    auto* layout = new QVBoxLayout(doNotMailForm_);
    auto* text = new QPlainTextEdit(doNotMailForm_);
    text->setObjectName("dnmText");
    text->setAccessibleName("Addresses never mailed, one a line");
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    std::string lines;
    for (const std::string& entry : list.entries()) lines += entry + "\n";
    text->setPlainText(toQString(lines));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, doNotMailForm_);
    buttons->setObjectName("dnmButtons");
    buttons->button(QDialogButtonBox::Ok)->setObjectName("dnmOk");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("dnmCancel");
    layout->addWidget(buttons);
    QWidget::setTabOrder(text, buttons->button(QDialogButtonBox::Ok));
    QWidget::setTabOrder(buttons->button(QDialogButtonBox::Ok), buttons->button(QDialogButtonBox::Cancel));
    connect(buttons, &QDialogButtonBox::rejected, doNotMailForm_, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, guarded(prompts_, [this, text, path] {
                std::vector<std::string> entries;
                for (const std::string& line : parseListText(fromQString(text->toPlainText())))
                    if (!trimBlanks(line).empty()) entries.emplace_back(trimBlanks(line));
                saveListFile(path, entries);
                doNotMailForm_->accept();
                doNotMailSeen_.clear();
                showDoNotMailSize();
            }));
    doNotMailForm_->resize(360, 300);
    doNotMailForm_->open();
}

void RecipientsPage::rImportUnsubscribeClick() {
    const std::string path = doNotMailPath();
    if (path.empty()) return;
    const std::vector<std::string> files = prompts_.openFiles("", kSavedMailFilter);
    if (files.empty()) return;
    std::vector<std::string> senders;
    for (const std::string& file : files)
        if (std::optional<std::string> sender = unsubscribeSender(readTextFile(file)))
            senders.push_back(std::move(*sender));
    DoNotMailList list = DoNotMailList::open(path);
    const std::size_t added = list.add(senders);
    if (added > 0) list.save(path);
    doNotMailSeen_.clear();
    showDoNotMailSize();
    prompts_.message(
        kImportTitle,
        toDecimal(static_cast<long long>(added)) + (added == 1 ? " address added to the do-not-mail list."
                                                               : " addresses added to the do-not-mail list."),
        Icon::Information, static_cast<Buttons>(Button::Ok));
}

}  // namespace qc::addresses
