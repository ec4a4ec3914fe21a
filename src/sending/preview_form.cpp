#include "sending/preview_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <algorithm>
#include <exception>
#include <utility>

#include "common/files.h"
#include "common/guarded.h"
#include "common/list_file.h"
#include "common/paths.h"
#include "common/text.h"
#include "config/setting_names.h"

namespace qc::sending {

// The preview's own mail components: composing here leaves the send job's alone.
struct TPreviewForm::Components : OwnMailComponents {
    MailParts parts;
};

TPreviewForm::TPreviewForm(Prompts& prompts, const SettingsView& settings, const MessageView& message,
                           const RecipientListView& recipients, QWidget* parent)
    : QWidget(parent, Qt::Window),
      prompts_(prompts),
      settings_(settings),
      message_(message),
      recipients_(recipients),
      components_(std::make_unique<Components>()) {
    setObjectName("PreviewForm");
    // A preview left open does not keep the program running once the main window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle("Preview");
    setAccessibleName("Preview");
    resize(520, 420);
    auto* grid = new QGridLayout(this);
    from_ = field("pvFrom", "From:", 0);
    to_ = field("pvTo", "To:", 1);
    subject_ = field("pvSubject", "Subject:", 2);
    body_ = new QPlainTextEdit(this);
    body_->setObjectName("pvBody");
    body_->setAccessibleName("Message body");
    body_->setToolTip("The body as it will be sent");
    body_->setReadOnly(true);
    body_->setLineWrapMode(QPlainTextEdit::NoWrap);
    grid->addWidget(body_, 3, 0, 1, 2);
    html_ = new QTextBrowser(this);
    html_->setObjectName("pvHtml");
    html_->setAccessibleName("Formatted message");
    html_->setToolTip("The formatted message as a mail reader shows it");
    html_->setOpenLinks(false);  // a preview goes nowhere
    grid->addWidget(html_, 3, 0, 1, 2);
    html_->hide();
    files_ = new QListWidget(this);
    files_->setObjectName("pvFiles");
    files_->setAccessibleName("Attached files");
    files_->setToolTip("The files attached to this mail, with their sizes");
    files_->setMaximumHeight(90);
    grid->addWidget(files_, 4, 0, 1, 2);
    grid->setRowStretch(3, 1);

    auto* row = new QHBoxLayout;
    auto button = [&](const char* name, const char* caption, const char* hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAccessibleName(caption);
        b->setToolTip(hint);
        row->addWidget(b);
        return b;
    };
    previous_ = button("pvPrevious", "Previous", "The previous recipient's mail");
    position_ = new QLabel(this);
    position_->setObjectName("pvPosition");
    position_->setAccessibleName("Recipient");
    position_->setAlignment(Qt::AlignCenter);
    row->addWidget(position_, 1);
    next_ = button("pvNext", "Next", "The next recipient's mail");
    plain_ = new QCheckBox("Plain text", this);
    plain_->setObjectName("pvPlain");
    plain_->setAccessibleName("Plain text");
    plain_->setToolTip("Show the text part of the formatted mail, as readers without HTML show it");
    row->addWidget(plain_);
    plain_->hide();
    QPushButton* close = button("pvClose", "Close", "Close the preview");
    grid->addLayout(row, 5, 0, 1, 2);
    connect(previous_, &QPushButton::clicked, this, guarded(prompts_, [this] { pvPreviousClick(); }));
    connect(next_, &QPushButton::clicked, this, guarded(prompts_, [this] { pvNextClick(); }));
    connect(plain_, &QCheckBox::toggled, this, guarded(prompts_, [this] { showForm(); }));
    connect(close, &QPushButton::clicked, this, guarded(prompts_, [this] { this->close(); }));

    setTabOrder(from_, to_);
    setTabOrder(to_, subject_);
    setTabOrder(subject_, body_);
    setTabOrder(body_, html_);
    setTabOrder(html_, files_);
    setTabOrder(files_, previous_);
    setTabOrder(previous_, next_);
    setTabOrder(next_, plain_);
    setTabOrder(plain_, close);
}

// Defined here because unique_ptr needs the complete Components to delete it, and the header only
// declares that type.
TPreviewForm::~TPreviewForm() = default;

QLineEdit* TPreviewForm::field(const char* name, const char* caption, int row) {
    // The cast holds only because the constructor installs a QGridLayout before its first call to
    // this method.
    auto* grid = static_cast<QGridLayout*>(layout());
    auto* label = new QLabel(caption, this);
    label->setObjectName(QString(name) + "Caption");
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    QString accessible = caption;
    // Drops the colon, so "From:" gives the accessible name "From"; a caption passed in must
    // therefore end in one such character.
    accessible.chop(1);
    edit->setAccessibleName(accessible);
    edit->setToolTip(accessible + " as it will be sent");
    edit->setReadOnly(true);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

void TPreviewForm::rPreviewClick(const QWidget* over) {
    // With no recipients the click does nothing: a hidden window stays hidden.
    if (recipients_.count() == 0) return;
    showRecipient(recipients_.currentIndex());
    // placed_ is set only when over is given, so a call without it leaves the centring to a later
    // one. At 520 by 420 the form's own centre is (259, 209), so over a centre of (600, 400) it
    // goes to (341, 191).
    if (over && !std::exchange(placed_, true)) move(over->geometry().center() - rect().center());
    show();
    // show() does nothing for a window already open, so these two bring it forward from behind
    // others.
    raise();
    activateWindow();
}

void TPreviewForm::pvPreviousClick() {
    if (index_ > 0) showRecipient(index_ - 1);
}

void TPreviewForm::pvNextClick() {
    // The count is read afresh, since the list may have changed after the button was last enabled.
    if (index_ + 1 < recipients_.count()) showRecipient(index_ + 1);
}

void TPreviewForm::showRecipient(int index) {
    const int count = recipients_.count();
    index_ = std::clamp(index, 0, std::max(count - 1, 0));
    position_->setText(QString::number(count == 0 ? 0 : index_ + 1) + " of " + QString::number(count));
    previous_->setEnabled(index_ > 0);
    next_->setEnabled(index_ + 1 < count);
    files_->clear();
    if (count == 0) return;

    MailParts& mail = components_->parts;
    mail = MailParts();
    std::string failure;
    const std::string entry = recipients_.entry(index_);
    try {
        // The copies leave out whom the do-not-mail list holds, as a job's do;
        // the preview only reads the list, a job creates it.
        const std::string listPath = settings_.text(setting::Send::DoNotMail);
        components_->doNotMail = listPath.empty() || !fileExists(listPath)
                                     ? addresses::DoNotMailList()
                                     : addresses::DoNotMailList(loadListFile(listPath));
        if (components_->doNotMail.holdsEntry(entry))
            failure = "On the do-not-mail list: a mailing leaves this recipient out.";
        composeFor(entry, components_->all, settings_, message_, mail);
    } catch (const std::exception& e) {
        // What would halt the job on this recipient shows here instead; the
        // fields composed before it still show.
        failure = e.what();
    }
    const transport::MailHeader& header = mail.header;
    from_->setText(toQString(header.from));
    // The copies the recipient's row gives show beside the recipient, as the log names them.
    std::string to = header.to.empty() ? std::string() : header.to.front();
    for (const auto& [label, copies] :
         {std::pair{" (cc: ", &header.cc}, std::pair{" (bcc: ", &std::as_const(mail.bcc)}})
        if (!copies->empty()) to += label + copies->front() + ")";
    to_->setText(toQString(to));
    subject_->setText(toQString(header.subject));
    std::string body;
    for (std::size_t i = 0; i < mail.text.size(); ++i) body += (i ? "\n" : "") + mail.text[i];
    body_->setPlainText(toQString(body));
    // The pictures the HTML names by Content-ID come from the mail's own parts.
    for (const auto& picture : mail.pictures)
        html_->document()->addResource(QTextDocument::ImageResource,
                                       QUrl("cid:" + toQString(picture->ContentId)),
                                       QImage::fromData(pictureBytes(*picture)));
    html_->setHtml(htmlPart(mail));
    plain_->setVisible(!mail.html.empty());
    showForm();
    for (const MailParts::File& file : mail.files) {
        const std::size_t slash = file.path.rfind('/');
        const std::string name = slash == std::string::npos ? file.path : file.path.substr(slash + 1);
        files_->addItem(
            toQString(name + " (" + toDecimal(static_cast<long long>(file.encoded->bytes)) + " bytes)"));
    }
    if (!failure.empty()) files_->addItem(toQString(failure));
    for (const std::string& warning : hiddenColumns(settings_, message_)) files_->addItem(toQString(warning));
}

QString htmlPart(const MailParts& mail) {
    QString html;
    for (const std::string& line : mail.html) html += toQString(line) + '\n';
    return html;
}

QByteArray pictureBytes(const transport::T_InlinePicture& picture) {
    return QByteArray::fromBase64(QByteArray::fromStdString(picture.Encoded->base64));
}

void TPreviewForm::showForm() {
    const bool formatted = !components_->parts.html.empty() && !plain_->isChecked();
    html_->setVisible(formatted);
    body_->setVisible(!formatted);
}

}  // namespace qc::sending
