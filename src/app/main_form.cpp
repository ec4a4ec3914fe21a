#include "app/main_form.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>

#include "addresses/recipients_page.h"
#include "app/about_form.h"
#include "app/form_enhance.h"
#include "app/help_window.h"
#include "app/keychain_store.h"
#include "app/logo.h"
#include "addresses/entry_list_view.h"
#include "common/files.h"
#include "common/guarded.h"
#include "config/settings_page.h"
#include "message/message_file.h"
#include "message/message_page.h"
#include "sending/connection_test.h"
#include "sending/preview_form.h"
#include "sending/resume.h"
#include "sending/send_job.h"

// The pictures and the help document are built into the application library;
// a static library needs its resources registered by hand.
static void initResources() {
    Q_INIT_RESOURCE(quillcast);
}

namespace qc::app {

TMainForm::TMainForm(Prompts& prompts, QWidget* parent, std::unique_ptr<PasswordStore> store)
    : QMainWindow(parent),
      prompts_(prompts),
      store_(store ? std::move(store) : std::make_unique<KeychainStore>()),
      credentials_(std::make_unique<Credentials>(*store_, prompts_)) {
    initResources();
    setObjectName("MainForm");
    setWindowTitle(kCaption);
    resize(522, 313);

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* logo = new LogoStrip(central);
    connect(logo, &LogoStrip::clicked, this, guarded(prompts_, this, &TMainForm::sAboutClick));
    row->addWidget(logo);

    pageControl_ = new QTabWidget(central);
    pageControl_->setObjectName("PageControl");
    pageControl_->setAccessibleName("Pages");
    row->addWidget(pageControl_, 1);
    setCentralWidget(central);

    // The settings page comes first: the other pages read settings through it.
    settingsPage_ = new config::SettingsPage(*this, prompts_, this);
    messagePage_ = new message::MessagePage(*this, prompts_, settingsPage_->settingsView());
    recipientsPage_ = new addresses::RecipientsPage(*this, prompts_, settingsPage_->settingsView());
    settingsPage_->setBodyEditor(&messagePage_->bodyEditor());
    pageControl_->addTab(messagePage_, "Message");
    pageControl_->addTab(recipientsPage_, "Recipients");
    pageControl_->addTab(settingsPage_, "Configuration");

    sendJob_ = std::make_unique<sending::SendJob>(*this, prompts_, settingsPage_->settingsView(),
                                                  messagePage_->messageView(),
                                                  recipientsPage_->recipientListView(), this);
    sendJob_->setCredentials(credentials_.get());
    settingsPage_->setCredentials(credentials_.get());
    settingsPage_->setConnectionTest(
        [this] { return sending::TestConnection(settingsPage_->settingsView(), credentials_.get()); });
    if (auto* execute = findChild<QAbstractButton*>("rExecute"))
        connect(execute, &QAbstractButton::clicked, this,
                guarded(prompts_, [this] { sendJob_->rExecuteClick(); }));
    if (auto* test = findChild<QAbstractButton*>("rSendTest"))
        connect(test, &QAbstractButton::clicked, this, guarded(prompts_, [this] { sendJob_->rSendTestClick(); }));
    // A window of its own, no child of the main window, as the send progress window is.
    previewForm_ = std::make_unique<sending::TPreviewForm>(
        prompts_, settingsPage_->settingsView(), messagePage_->messageView(), recipientsPage_->recipientListView());
    if (auto* preview = findChild<QAbstractButton*>("rPreview"))
        connect(preview, &QAbstractButton::clicked, this, guarded(prompts_, [this] { previewForm_->rPreviewClick(); }));
    recipientsPage_->setDataRows(messagePage_);
    if (auto* about = findChild<QAbstractButton*>("sAbout"))
        connect(about, &QAbstractButton::clicked, this, guarded(prompts_, this, &TMainForm::sAboutClick));

    help_ = new QPushButton("Help", this);
    help_->setObjectName("Help");
    help_->setToolTip("Help");
    help_->setAccessibleName("Help");
    help_->setFixedSize(56, 21);
    connect(help_, &QPushButton::clicked, this, guarded(prompts_, this, &TMainForm::HelpClick));

    mSplitter_ = findChild<QSplitter*>("mSplitter");
    gSplitter_ = findChild<QSplitter*>("gSplitter");
    for (QSplitter* splitter : {mSplitter_, gSplitter_})
        if (splitter)
            connect(splitter, &QSplitter::splitterMoved, this,
                    guarded(prompts_, [this, splitter] { keepShare(splitter); }));
    pageStack_ = pageControl_->findChild<QStackedWidget*>();
    for (QWidget* w : {pageStack_, static_cast<QWidget*>(mSplitter_), static_cast<QWidget*>(gSplitter_)})
        if (w) w->installEventFilter(this);

    buildStatusBar();
    constrain_ = new TFormEnhance(this);
    constrain_->setObjectName("Constrain");
    constrain_->setMinMaxSize("0 0 460 200");
    helpWindow_ = new HelpWindow(this);

    if (const QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
    pageControl_->setCurrentWidget(messagePage_);
}

TMainForm::~TMainForm() = default;

void TMainForm::buildStatusBar() {
    QStatusBar* status = statusBar();
    status->setObjectName("Status");
    status->setSizeGripEnabled(false);
    auto panel = [&](const char* name, int width, const std::string& widest, const char* description) {
        auto* label = new QLabel(status);
        label->setObjectName(name);
        label->setFrameShape(QFrame::StyledPanel);
        // The panels are as wide as designed, or as wide as this platform's
        // font needs for the longest text they show. The width is fixed, so a
        // new count asks for no layout while a send job runs.
        label->setText(QString::fromStdString(widest));
        label->setFixedWidth(qMax(width, label->sizeHint().width()));
        label->clear();
        label->setAccessibleDescription(description);
        status->addWidget(label);
        return label;
    };
    statusAttachments_ =
        panel("StatusAttachments", 102, std::to_string(message::kMaxMessageCount) + " attachments",
              "attachment count");
    statusRecipients_ =
        panel("StatusRecipients", 125,
              std::to_string(kListCapacity) + " of " + std::to_string(kListCapacity) + " recipients selected",
              "recipient count");
    // As designed, or as high as the panels' font needs.
    status->setFixedHeight(qMax(16, status->sizeHint().height()));
}

void TMainForm::setProgressForm(addresses::TProgressForm* form) {
    recipientsPage_->setProgressForm(form);
}

void TMainForm::startUp() {
    messagePage_->LoadMessage(inWorkingDirectory("Quillcast.qcm"));
    recipientsPage_->loadStartupGroupFile();
    UpdateStatus();
    settingsPage_->fillFonts();
    settingsPage_->LoadConfig(inWorkingDirectory("Quillcast.ini"));
    setWindowTitle(QString(kCaption) + kVersion);
    clearAll();
    UpdateStatus();
    resumeInterruptedMailing();
}

void TMainForm::resumeInterruptedMailing() {
    auto journal = sending::ResumeInterruptedMailing(prompts_);
    if (!journal) return;
    recipientsPage_->recipientList().setEntries(std::move(journal->remaining));
    sendJob_->carryRefused(std::move(journal->refused));
    recipientChange = true;
    pageControl_->setCurrentWidget(recipientsPage_);
    UpdateStatus();
}

void TMainForm::setCommandEnabled(const char* name, bool enabled) {
    // The send job refreshes the status after every mail: find each command
    // by its name once.
    auto it = commands_.find(name);
    if (it == commands_.end()) it = commands_.emplace(name, findChild<QWidget*>(name)).first;
    if (it->second) it->second->setEnabled(enabled);
}

void TMainForm::UpdateStatus() {
    if (!statusAttachments_) return;  // the pages report changes while the window is still being built
    const int attachments = messagePage_->attachmentCount();
    const int recipients = recipientsPage_->recipientCount();
    const int group = recipientsPage_->groupCount();
    auto setPanel = [](QLabel* panel, const QString& text) {
        if (panel->text() == text) return;
        panel->setText(text);
        panel->setAccessibleName(text);
    };
    setPanel(statusAttachments_, QString::number(attachments) + " attachments");
    setPanel(statusRecipients_,
             QString::number(recipients) + " of " + QString::number(group) + " recipients selected");
    setCommandEnabled("sSave", configChange);
    for (const char* name : {"rExecute", "rClear", "rSave", "rDelete", "rPreview", "rSendTest"})
        setCommandEnabled(name, recipients > 0);
    setCommandEnabled("gDataImport", messagePage_->hasDataFile());
    for (const char* name : {"gExcludeList", "gDelete", "gClear", "gClones", "rCopyAll", "gSave"})
        setCommandEnabled(name, group > 0);
    for (const char* name : {"aClear", "aDelete"}) setCommandEnabled(name, attachments > 0);
    const bool message = messagePage_->hasContent();
    for (const char* name : {"mClear", "mSave"}) setCommandEnabled(name, message);
}

void TMainForm::ShowListLimitMessage() {
    prompts_.message("System limitation.",
                     "Maximum of " + std::to_string(kListCapacity) +
                         " entries possible.\rThis function would override this limit.",
                     Icon::Warning, static_cast<int>(Button::Ok));
}

bool TMainForm::FormCloseQuery() {
    struct Document {
        bool DocumentState::*flag;
        bool present;
        const char* question;
        std::function<void()> save;
    };
    const Document documents[] = {
        {&DocumentState::messageChange, true, "Message has changed, do you want to save these changes?",
         [this] { messagePage_->mSaveClick(); }},
        {&DocumentState::groupChange, recipientsPage_->groupCount() > 0,
         "Group list has changed, do you want to save these changes?",
         [this] { recipientsPage_->gSaveClick(); }},
        {&DocumentState::recipientChange, recipientsPage_->recipientCount() > 0,
         "Recipients list has changed, do you want to save these changes?",
         [this] { recipientsPage_->rSaveClick(); }},
        {&DocumentState::configChange, true, "Configuration has changed, do you want to save these changes?",
         [this] { settingsPage_->sSaveClick(); }},
    };
    for (const Document& d : documents) {
        if (!d.present) continue;
        while (this->*d.flag) {
            const Button answer = prompts_.message("Warning", d.question, Icon::Warning,
                                                   Button::Yes | Button::No | Button::Cancel);
            if (answer == Button::Cancel) return false;
            if (answer != Button::Yes) break;
            d.save();
        }
    }
    return true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Refused first, so that an error from a save keeps the window open.
    event->ignore();
    if (FormCloseQuery()) event->accept();
}

void TMainForm::HelpClick() {
    helpWindow_->showContents();
}

void TMainForm::sAboutClick() {
    if (aboutForm_) aboutForm_->sAboutClick();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    const int outer = frameGeometry().width() > width() ? frameGeometry().width() : width();
    help_->move(helpButtonLeft(outer), 0);
    help_->raise();
}

// Takes the size a dragged splitter left the Message page's upper part or the
// group side as its new share.
void TMainForm::keepShare(QSplitter* splitter) {
    const QWidget* first = splitter->widget(0);
    if (!first) return;
    if (splitter->orientation() == Qt::Vertical)
        refs_.messageHeightRef = static_cast<float>(first->height());
    else
        refs_.groupWidthRef = static_cast<float>(first->width());
}

// Gives the Message page's upper part or the group side its share of a
// splitter of the given size, and the rest to the other side.
void TMainForm::applyShare(QSplitter* splitter, QSize size) {
    if (!splitter || splitter->count() < 2) return;
    const bool vertical = splitter->orientation() == Qt::Vertical;
    const int first = static_cast<int>(vertical ? refs_.messageHeightRef : refs_.groupWidthRef);
    const int total = (vertical ? size.height() : size.width()) - splitter->handleWidth();
    splitter->setSizes({first, qMax(0, total - first)});
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == pageStack_) {
            const QSize page = static_cast<QResizeEvent*>(event)->size();
            FormResize(refs_, page.width(), page.height());
            // A splitter may have had its new size before the page did; it
            // gets the share just computed. One still to be resized gets it
            // again when its own size arrives.
            for (QSplitter* splitter : {mSplitter_, gSplitter_})
                if (splitter) applyShare(splitter, splitter->size());
        } else if (watched == mSplitter_ || watched == gSplitter_) {
            applyShare(static_cast<QSplitter*>(watched), static_cast<QResizeEvent*>(event)->size());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace qc::app
