#include "app/main_form.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include "addresses/entry_list_view.h"
#include "addresses/recipients_page.h"
#include "app/about_form.h"
#include "app/form_enhance.h"
#include "app/help_window.h"
#include "app/keychain_store.h"
#include "app/logo.h"
#include "app/sign_in_window.h"
#include "common/files.h"
#include "common/guarded.h"
#include "common/page_splitter.h"
#include "config/settings_page.h"
#include "message/message_file.h"
#include "message/message_page.h"
#include "sending/connection_test.h"
#include "sending/job_lock.h"
#include "sending/message_digest.h"
#include "sending/preview_form.h"
#include "sending/resume.h"
#include "sending/send_job.h"

// The pictures and the help document are built into the application library;
// a static library needs its resources registered by hand.
static void initResources() {
    // Stands outside the namespace because Q_INIT_RESOURCE declares a global function and does not
    // work inside one.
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
    signIn_ = std::make_unique<signin::ProviderSignIn>(*store_);
    credentials_->token = [this](const std::string& user, bool fresh) {
        return tokenOrSignIn(*signIn_, settingsPage_->settingsView(), user, fresh, prompts_, this, browser_);
    };
    settingsPage_->setSignIn(
        [this] { signInWithBrowser(*signIn_, settingsPage_->settingsView(), this, browser_); },
        [this] { signIn_->signOut(settingsPage_->settingsView()); });
    sendJob_->setCredentials(credentials_.get());
    settingsPage_->setCredentials(credentials_.get());
    connectionTest_ =
        std::make_unique<sending::ConnectionTest>(settingsPage_->settingsView(), credentials_.get());
    settingsPage_->setConnectionTest([this] { return connectionTest_->run(); },
                                     [this] { connectionTest_->cancel(); });
    connect(&recipientsPage_->sendCommand(), &QAbstractButton::clicked, this,
            guarded(prompts_, [this] { sendJob_->rExecuteClick(); }));
    connect(&recipientsPage_->sendAtCommand(), &QAbstractButton::clicked, this,
            guarded(prompts_, [this] { sendJob_->rSendAtClick(); }));
    connect(&recipientsPage_->sendTestCommand(), &QAbstractButton::clicked, this,
            guarded(prompts_, [this] { sendJob_->rSendTestClick(); }));
    // A window of its own, no child of the main window, as the send progress window is.
    previewForm_ = std::make_unique<sending::TPreviewForm>(prompts_, settingsPage_->settingsView(),
                                                           messagePage_->messageView(),
                                                           recipientsPage_->recipientListView());
    connect(&recipientsPage_->previewCommand(), &QAbstractButton::clicked, this,
            guarded(prompts_, [this] { previewForm_->rPreviewClick(this); }));
    recipientsPage_->setDataRows(messagePage_);
    connect(&settingsPage_->aboutCommand(), &QAbstractButton::clicked, this,
            guarded(prompts_, this, &TMainForm::sAboutClick));

    help_ = new QPushButton("Help", this);
    help_->setObjectName("Help");
    help_->setToolTip("Help");
    help_->setAccessibleName("Help");
    help_->setFixedSize(56, 21);
    connect(help_, &QPushButton::clicked, this, guarded(prompts_, this, &TMainForm::HelpClick));

    // The Message page's upper part and the group side keep their shares of
    // the page; a dragged splitter gives its part a new one.
    mSplitter_ = &messagePage_->splitter();
    gSplitter_ = &recipientsPage_->splitter();
    mSplitter_->keepShare(refs_.messageHeightRef);
    gSplitter_->keepShare(refs_.groupWidthRef);
    connect(mSplitter_, &PageSplitter::shareMoved, this,
            guarded(prompts_, [this](float share) { refs_.messageHeightRef = share; }));
    connect(gSplitter_, &PageSplitter::shareMoved, this,
            guarded(prompts_, [this](float share) { refs_.groupWidthRef = share; }));
    pageStack_ = pageControl_->findChild<QStackedWidget*>();
    if (pageStack_) pageStack_->installEventFilter(this);

    buildStatusBar();
    constrain_ = new TFormEnhance(this);
    constrain_->setObjectName("Constrain");
    constrain_->setMinMaxSize("0 0 460 200");
    helpWindow_ = new HelpWindow(this);

    if (const QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
    pageControl_->setCurrentWidget(messagePage_);
}

// The members go before the child widgets, so the send job and the preview are destroyed while the
// pages whose views they were given still exist.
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
    // UpdateStatus takes this pointer as the sign that the window is built, so the status bar must
    // come after the pages it asks for counts.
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

// The order matters at the end: loading can mark documents as changed, so markAllSaved follows the
// last load, and the status is refreshed after it because the commands depend on the changed flag
// of the configuration. An interrupted mailing is taken up last, so that its own change mark is
// not wiped out.
void TMainForm::startUp() {
    messagePage_->LoadMessage(inWorkingDirectory("Quillcast.qcm"));
    recipientsPage_->loadStartupGroupFile();
    UpdateStatus();
    settingsPage_->fillFonts();
    settingsPage_->LoadConfig(inWorkingDirectory("Quillcast.ini"));
    setWindowTitle(QString(kCaption) + kVersion);
    markAllSaved();
    UpdateStatus();
    resumeInterruptedMailing();
}

void TMainForm::resumeInterruptedMailing() {
    // Held while the question is open, so that two programs started together do not both take the mailing.
    sending::JobLock lock;
    if (fileExists(sending::kJournalName) && !lock.take()) {
        // Another program's job writes this journal: it is neither offered nor set aside.
        prompts_.message("Warning", sending::JobLock::kBusyText, Icon::Warning,
                         static_cast<Buttons>(Button::Ok));
        return;
    }
    auto journal =
        sending::resumeInterruptedMailing(prompts_, sending::messageDigest(messagePage_->messageView()));
    if (!journal) return;
    // The journal stays until the Send that continues it: the send job holds
    // the lock from here on, so that no second program offers it meanwhile.
    lock.release();
    sendJob_->carryMailing(*journal);
    recipientsPage_->recipientList().setEntries(std::move(journal->remaining));
    markChanged(Document::Recipients);
    pageControl_->setCurrentWidget(recipientsPage_);
    UpdateStatus();
    // A mailing set for later waits again, once the start-up is over.
    if (const std::int64_t startAt = journal->startAt)
        QTimer::singleShot(0, this, guarded(prompts_, [this, startAt] { sendJob_->sendAt(startAt); }));
}

// Takes one snapshot of all counts first, so that the panels and the commands of the three pages
// agree with each other.
void TMainForm::UpdateStatus() {
    if (!statusAttachments_) return;  // the pages report changes while the window is still being built
    CommandCounts counts;
    counts.attachments = messagePage_->attachmentCount();
    counts.recipients = recipientsPage_->recipientCount();
    counts.group = recipientsPage_->groupCount();
    counts.messageContent = messagePage_->hasContent();
    counts.dataFile = messagePage_->hasDataFile();
    counts.configChanged = changed(Document::Config);
    // An unchanged text is left alone, which spares a repaint and a needless accessibility notice
    // when only another count has moved.
    auto setPanel = [](QLabel* panel, const QString& text) {
        if (panel->text() == text) return;
        panel->setText(text);
        panel->setAccessibleName(text);
    };
    setPanel(statusAttachments_, QString::number(counts.attachments) + " attachments");
    setPanel(statusRecipients_, QString::number(counts.recipients) + " of " + QString::number(counts.group) +
                                    " recipients selected");
    settingsPage_->updateCommands(counts);
    recipientsPage_->updateCommands(counts);
    messagePage_->updateCommands(counts);
}

// Only tells the user; keeping the list within its capacity is left to the caller.
void TMainForm::ShowListLimitMessage() {
    prompts_.message("System limitation.",
                     "Maximum of " + std::to_string(kListCapacity) +
                         " entries possible.\rThis function would override this limit.",
                     Icon::Warning, static_cast<int>(Button::Ok));
}

// Returns true when the window may close. Documents are asked about in table order, and an empty
// group or recipients list is passed over even if it has changed, since there is nothing to save.
bool TMainForm::FormCloseQuery() {
    struct SavedDocument {
        qc::Document document;
        bool present;
        const char* question;
        std::function<void()> save;
    };
    const SavedDocument documents[] = {
        {qc::Document::Message, true, "Message has changed, do you want to save these changes?",
         [this] { messagePage_->mSaveClick(); }},
        {qc::Document::Group, recipientsPage_->groupCount() > 0,
         "Group list has changed, do you want to save these changes?",
         [this] { recipientsPage_->gSaveClick(); }},
        {qc::Document::Recipients, recipientsPage_->recipientCount() > 0,
         "Recipients list has changed, do you want to save these changes?",
         [this] { recipientsPage_->rSaveClick(); }},
        {qc::Document::Config, true, "Configuration has changed, do you want to save these changes?",
         [this] { settingsPage_->sSaveClick(); }},
    };
    for (const SavedDocument& d : documents) {
        if (!d.present) continue;
        // The change flag is read again after every save, so a save that leaves the document
        // changed brings the question back. No moves on to the next document with the changes
        // unsaved, and Cancel ends the whole query, though saves already made stand.
        while (changed(d.document)) {
            const Button answer = prompts_.message("Warning", d.question, Icon::Warning,
                                                   Button::Yes | Button::No | Button::Cancel);
            if (answer == Button::Cancel) return false;
            if (answer != Button::Yes) break;
            d.save();
        }
    }
    return true;
}

bool TMainForm::stopMailingToClose() {
    if (!sendJob_->jobInProgress()) return true;
    const Button answer = prompts_.message("Quillcast", "A mailing is in progress. Stop it and quit?",
                                           Icon::Question, Button::Yes | Button::No);
    if (answer != Button::Yes) return false;
    sendJob_->StopSending(true);
    return true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Refused first, so that an error from a save keeps the window open.
    event->ignore();
    if (!stopMailingToClose() || !FormCloseQuery()) return;
    event->accept();
    emit closed();
}

void TMainForm::HelpClick() {
    helpWindow_->showContents();
}

void TMainForm::sAboutClick() {
    // Does nothing as long as no about window has been set.
    if (aboutForm_) aboutForm_->sAboutClick();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // With a client width of 522 and a frame of 530 the button starts at 466 and, being 56 wide,
    // ends exactly at the client edge. Before a frame is known the client width serves, giving
    // 458.
    const int outer = frameGeometry().width() > width() ? frameGeometry().width() : width();
    help_->move(helpButtonLeft(outer), 0);
    // The button lies over the central widget outside any layout, so it has to stay on top to be
    // seen and clicked.
    help_->raise();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == pageStack_) {
        // The filter runs before the stack handles the event, so the size comes from the event
        // itself.
        const QSize page = static_cast<QResizeEvent*>(event)->size();
        // Growing the page from 242 to 363 high takes the upper part from 150 to 225. The returned
        // whole numbers are not used: the splitters take the unrounded values from refs_, so
        // repeated resizes do not add up rounding to whole pixels.
        FormResize(refs_, page.width(), page.height());
        // A splitter may have had its new size before the page did; it gets
        // the share just computed. One still to be resized gets it again
        // when its own size arrives.
        mSplitter_->setShare(refs_.messageHeightRef);
        gSplitter_->setShare(refs_.groupWidthRef);
    }
    // The event is passed on, so the stack still lays out its pages.
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace qc::app
