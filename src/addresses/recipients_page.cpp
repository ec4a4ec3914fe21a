#include "addresses/recipients_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "addresses/entry_list_view.h"
#include "addresses/name_field.h"
#include "addresses/progress_form.h"
#include "common/files.h"
#include "common/guarded.h"
#include "common/list_file.h"
#include "common/menu_keys.h"
#include "common/page_splitter.h"
#include "common/picture_button.h"
#include "common/text.h"
#include "common/text_entry.h"
#include "config/setting_names.h"

namespace qc::addresses {
namespace {

// The sizes follow from the buttons: 24 pixels of button and a margin of 1 on either side make 26,
// and the tool block's five buttons of 22 need 110 of its 112.
constexpr int kStripHeight = 26;
constexpr int kColumnWidth = 26;
constexpr int kToolBlockHeight = 112;
constexpr int kSideMinimum = 100;

QVBoxLayout* column(QWidget* w) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(1, 1, 1, 1);
    l->setSpacing(0);
    return l;
}

}  // namespace

// The recipient list as the send job sees it.
class RecipientsPage::RecipientView : public RecipientListView {
public:
    // Stores a reference to the page without touching the lists, which do not exist yet when the
    // page's constructor creates this object.
    explicit RecipientView(RecipientsPage& page) : page_(page) {}
    int count() const override { return page_.rList_->count(); }
    std::string entry(int index) const override { return page_.rList_->entry(index); }
    // Gives the first selected row, not the view's focus row. The result is 0 with no selection,
    // even for an empty list, so a caller has to check count before using it.
    int currentIndex() const override {
        const auto rows = page_.rList_->selectedRows();
        return rows.empty() ? 0 : static_cast<int>(rows.front());
    }
    void remove(int index) override { page_.rList_->removeEntry(index); }
    // Repaints the whole top-level window, not just the list.
    void repaint() override { page_.window()->repaint(); }

private:
    RecipientsPage& page_;
};

RecipientsPage::RecipientsPage(DocumentState& state, Prompts& prompts, const SettingsView& settings,
                               QWidget* parent)
    : QWidget(parent),
      state_(state),
      prompts_(prompts),
      settings_(settings),
      recipientView_(std::make_unique<RecipientView>(*this)) {
    setObjectName("pGroups");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    gSplitter_ = new PageSplitter(Qt::Horizontal, "gSplitter", this);
    // The splitter takes over each side as its child, which is why the sides are created without a
    // parent.
    gSplitter_->addWidget(buildGroupSide());
    gSplitter_->addWidget(buildRecipientSide());
    gSplitter_->setStretchFactor(1, 1);
    layout->addWidget(gSplitter_);
    buildMenus();
    setTabOrder();
}

// Defaulted here, below the definition of RecipientView, so that destroying recipientView_ sees a
// complete type.
RecipientsPage::~RecipientsPage() = default;

// Creates one button from a table row. A null handler leaves the click unconnected, for a button
// wired elsewhere, and a null member pointer means that the page keeps no pointer to it.
QToolButton* RecipientsPage::commandButton(QWidget* parent, const Command& command) {
    QToolButton* b = pictureButton(parent, command.name, command.hint);
    b->setFixedSize(24, 22);
    // TabFocus lets the keyboard reach the button, while a mouse click leaves the focus in the
    // field or list being used.
    b->setFocusPolicy(Qt::TabFocus);
    if (command.handler) connect(b, &QToolButton::clicked, this, guarded(prompts_, this, command.handler));
    if (command.button) this->*command.button = b;
    return b;
}

void RecipientsPage::addButtons(QBoxLayout* layout, QWidget* parent,
                                std::initializer_list<Command> commands) {
    for (const Command& c : commands) layout->addWidget(commandButton(parent, c));
}

QWidget* RecipientsPage::buildGroupSide() {
    auto* container = new QWidget;
    container->setObjectName("gContainer");
    container->setMinimumWidth(kSideMinimum);
    auto* outer = new QVBoxLayout(container);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    gPanel1_ = new QWidget(container);
    gPanel1_->setObjectName("gPanel1");
    gPanel1_->setFixedHeight(kStripHeight);
    // This strip has no layout: the button and the field are placed by hand, and gPanel1Resize
    // adjusts the field's width.
    gAdd_ = commandButton(gPanel1_, {"gAdd", "Add adress", &RecipientsPage::gAddClick});
    gAdd_->setFixedSize(23, 24);
    gAdd_->move(1, 1);
    gName_ = new NameField(gPanel1_);
    gName_->setObjectName("gName");
    gName_->setAccessibleName("Adress to add");
    gName_->setGeometry(25, 2, 100, 22);
    gName_->setContextMenuPolicy(Qt::CustomContextMenu);
    keepNulsOut(*gName_);
    // Return is passed on as a carriage return character, so it takes the same path as a typed
    // key.
    connect(gName_, &QLineEdit::returnPressed, this, guarded(prompts_, [this] { gNameKeyPress('\r'); }));
    // Installed after gName_ is created, because the filter resizes that field on the panel's
    // first resize event.
    gPanel1_->installEventFilter(this);
    outer->addWidget(gPanel1_);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto* gPanel2 = new QWidget(container);
    gPanel2->setObjectName("gPanel2");
    gPanel2->setFixedWidth(kColumnWidth);
    QVBoxLayout* buttons = column(gPanel2);
    addButtons(buttons, gPanel2,
               {{"gClear", "New adress list", &RecipientsPage::gClearClick, &RecipientsPage::gClear_},
                {"gLoad", "Open old adress list", &RecipientsPage::gLoadClick},
                {"gSave", "Save adress list", &RecipientsPage::gSaveClick, &RecipientsPage::gSave_},
                {"gDelete", "Remove selected adress(es)", &RecipientsPage::gDeleteClick,
                 &RecipientsPage::gDelete_}});
    // The stretch takes up the spare height, which keeps the tool block at the bottom of the
    // column.
    buttons->addStretch(1);
    auto* gPanel22 = new QWidget(gPanel2);
    gPanel22->setObjectName("gPanel22");
    gPanel22->setFixedHeight(kToolBlockHeight);
    QVBoxLayout* tools = column(gPanel22);
    // The block already lies inside the outer column's margin; a second one would leave 22 pixels
    // of width for buttons 24 wide.
    tools->setContentsMargins(0, 0, 0, 0);
    addButtons(
        tools, gPanel22,
        {{"gClones", "Remove duplicate adress(es)", &RecipientsPage::gClonesClick, &RecipientsPage::gClones_},
         {"gAddFile", "Add adress list", &RecipientsPage::gAddFileClick},
         {"gExcludeList", "Remove adresses found in other list", &RecipientsPage::gExcludeListClick,
          &RecipientsPage::gExcludeList_},
         {"gImport", "Import adress(es)", &RecipientsPage::gImportClick},
         {"gDataImport", "Add adresses from data file", &RecipientsPage::gDataImportClick,
          &RecipientsPage::gDataImport_}});
    buttons->addWidget(gPanel22);
    body->addWidget(gPanel2);

    gList_ = new EntryListView(container);
    gList_->setObjectName("gList");
    gList_->setAccessibleName("Group list");
    gList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gList_, &EntryListView::keyDown, this, guarded(prompts_, this, &RecipientsPage::gListKeyDown));
    connect(gList_, &EntryListView::doubleClick, this,
            guarded(prompts_, this, &RecipientsPage::gListDblClick));
    body->addWidget(gList_, 1);
    outer->addLayout(body, 1);
    return container;
}

QWidget* RecipientsPage::buildRecipientSide() {
    auto* container = new QWidget;
    container->setObjectName("rContainer");
    container->setMinimumWidth(kSideMinimum);
    auto* outer = new QVBoxLayout(container);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* rPanel1 = new QWidget(container);
    rPanel1->setObjectName("rPanel1");
    rPanel1->setFixedHeight(kStripHeight);
    auto* row = new QHBoxLayout(rPanel1);
    row->setContentsMargins(1, 1, 0, 1);
    row->setSpacing(0);
    addButtons(
        row, rPanel1,
        {{"rClear", "New recipients list", &RecipientsPage::rClearClick, &RecipientsPage::rClear_},
         {"rOpen", "Open old recipients list", &RecipientsPage::rOpenClick},
         {"rSave", "Save recipients list", &RecipientsPage::rSaveClick, &RecipientsPage::rSave_},
         {"rAdd", "Add selected adress(es)", &RecipientsPage::rAddClick},
         {"rDelete", "Remove selected adress(es)", &RecipientsPage::rDeleteClick, &RecipientsPage::rDelete_},
         {"rCopyAll", "Add all adress(es)", &RecipientsPage::rCopyAllClick, &RecipientsPage::rCopyAll_}});
    // The group side's button has the same hint; a screen reader must tell them apart.
    rDelete_->setAccessibleName("Remove selected adress(es) from recipients");
    row->addStretch(1);
    // The send job connects its own handlers to these buttons.
    for (const Command& c : {Command{"rPreview", "Preview", nullptr, &RecipientsPage::rPreview_},
                             Command{"rSendTest", "Send test", nullptr, &RecipientsPage::rSendTest_},
                             Command{"rSendAt", "Send at\u2026", nullptr, &RecipientsPage::rSendAt_}})
        row->addWidget(commandButton(rPanel1, c));
    // The program must be running at that time: it sends the mails itself.
    rSendAt_->setToolTip(
        "Send at\u2026: the mailing starts at the date and time you choose, while the program keeps running");
    rExecute_ = commandButton(rPanel1, {"rExecute", "Send message to recipients", nullptr});
    rExecute_->setFixedSize(23, 24);
    row->addWidget(rExecute_);
    outer->addWidget(rPanel1);

    rList_ = new EntryListView(container);
    rList_->setObjectName("rList");
    rList_->setAccessibleName("Recipients list");
    connect(rList_, &EntryListView::keyDown, this, guarded(prompts_, this, &RecipientsPage::rListKeyDown));
    connect(rList_, &EntryListView::doubleClick, this,
            guarded(prompts_, this, &RecipientsPage::rListDblClick));
    outer->addWidget(rList_, 1);
    outer->addWidget(buildDoNotMailStrip(container));
    return container;
}

void RecipientsPage::buildMenus() {
    gListPopup_ = new QMenu(this);
    gListPopup_->setObjectName("gListPopup");
    gpEdit_ = gListPopup_->addAction("&Move to editfield", this,
                                     guarded(prompts_, this, &RecipientsPage::gpEditClick));
    gpEdit_->setObjectName("gpEdit");
    gpCopy_ = gListPopup_->addAction("&Copy to editfield", this,
                                     guarded(prompts_, this, &RecipientsPage::gpCopyClick));
    gpCopy_->setObjectName("gpCopy");
    gListPopup_->setDefaultAction(gpEdit_);
    // The menu's state is refreshed just before exec, which blocks until the menu closes. The
    // position arrives in viewport coordinates, as for any Qt scroll area, so the viewport does
    // the mapping.
    connect(gList_, &QWidget::customContextMenuRequested, this, guarded(prompts_, [this](const QPoint& at) {
                gListPopupPopup();
                gListPopup_->exec(gList_->viewport()->mapToGlobal(at));
            }));

    gNamePopup_ = new QMenu(this);
    gNamePopup_->setObjectName("gNamePopup");
    gnpFindEmail_ = gNamePopup_->addAction("Find &E-Mail address", this,
                                           guarded(prompts_, this, &RecipientsPage::gnpFindEmailClick));
    gnpFindEmail_->setObjectName("gnpFindEmail");
    gnpFindText_ = gNamePopup_->addAction("Find &text", this,
                                          guarded(prompts_, this, &RecipientsPage::gnpFindTextClick));
    gnpFindText_->setObjectName("gnpFindText");
    gNamePopup_->setDefaultAction(gnpFindText_);
    gnpSeparator_ = gNamePopup_->addSeparator();
    gnpSeparator_->setObjectName("gnpSeparator");
    const struct {
        const char* name;
        const char* caption;
        QKeySequence keys;
        void (RecipientsPage::*handler)();
    } editing[] = {
        {"gnpCut", "Cut", QKeySequence("Ctrl+X"), &RecipientsPage::gnpCutClick},
        {"gnpCopy", "Copy", QKeySequence("Ctrl+C"), &RecipientsPage::gnpCopyClick},
        {"gnpPaste", "Paste", QKeySequence("Ctrl+V"), &RecipientsPage::gnpPasteClick},
        {"gnpClear", "Clear", QKeySequence("Ctrl+Del"), &RecipientsPage::gnpClearClick},
    };
    for (const auto& item : editing) {
        QAction* a = gNamePopup_->addAction(item.caption, this, guarded(prompts_, this, item.handler));
        a->setObjectName(item.name);
        a->setShortcut(item.keys);
        // WidgetShortcut confines the keys to a focused widget that holds the action, so Ctrl+C
        // elsewhere in the window is not taken over by this menu.
        a->setShortcutContext(Qt::WidgetShortcut);
    }
    takeMenuKeys(*gName_, *gNamePopup_);
    connect(gName_, &QWidget::customContextMenuRequested, this, guarded(prompts_, [this](const QPoint& at) {
                gNamePopupPopup();
                gNamePopup_->exec(gName_->mapToGlobal(at));
            }));
}

QAbstractButton& RecipientsPage::sendCommand() {
    return *rExecute_;
}

QAbstractButton& RecipientsPage::sendAtCommand() {
    return *rSendAt_;
}

QAbstractButton& RecipientsPage::sendTestCommand() {
    return *rSendTest_;
}

QAbstractButton& RecipientsPage::previewCommand() {
    return *rPreview_;
}

void RecipientsPage::updateCommands(const CommandCounts& counts) {
    for (QToolButton* b : {rExecute_, rSendAt_, rClear_, rSave_, rDelete_, rPreview_, rSendTest_})
        b->setEnabled(counts.recipients > 0);
    gDataImport_->setEnabled(counts.dataFile);
    showDoNotMailSize();
    for (QToolButton* b : {gExcludeList_, gDelete_, gClear_, gClones_, rCopyAll_, gSave_})
        b->setEnabled(counts.group > 0);
}

void RecipientsPage::setTabOrder() {
    const char* order[] = {"gAdd",        "gName",    "gClear",   "gLoad",        "gSave",
                           "gDelete",     "gClones",  "gAddFile", "gExcludeList", "gImport",
                           "gDataImport", "gList",    "rClear",   "rOpen",        "rSave",
                           "rAdd",        "rDelete",  "rCopyAll", "rPreview",     "rSendTest",
                           "rSendAt",     "rExecute", "rList",    "rDoNotMail",   "rImportUnsubscribe"};
    QWidget* previous = nullptr;
    for (const char* name : order) {
        auto* w = findChild<QWidget*>(name);
        if (previous && w) QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

bool RecipientsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == gPanel1_ && event->type() == QEvent::Resize) gPanel1Resize();
    // The base result is returned even after a resize was handled, so the panel still receives the
    // event.
    return QWidget::eventFilter(watched, event);
}

void RecipientsPage::gPanel1Resize() {
    // The 29 is the field's left offset of 25 plus a gap of 4 on the right: a panel 200 wide gives
    // a field of 171, ending at 196.
    gName_->resize(gPanel1_->width() - 29, gName_->height());
}

int RecipientsPage::groupCount() const {
    return gList_->count();
}

int RecipientsPage::recipientCount() const {
    return rList_->count();
}

RecipientListView& RecipientsPage::recipientListView() {
    return *recipientView_;
}

// Asks the settings on each call, so no copy here can go stale.
bool RecipientsPage::allowDuplicates() const {
    return settings_.boolean(setting::Send::Duplicates);
}

// Replaces the whole list. The file is read before the list is touched, so an exception from the
// reading leaves the old entries in place. Exactly kListCapacity entries are still accepted; one
// more empties the list and shows the limit message instead of loading a part.
void RecipientsPage::openListFile(EntryListView& list, const std::string& path) {
    Entries entries = loadListFile(path);
    if (entries.size() > static_cast<std::size_t>(kListCapacity)) {
        list.clearEntries();
        state_.ShowListLimitMessage();
        return;
    }
    list.setEntries(std::move(entries));
}

void RecipientsPage::loadStartupGroupFile() {
    if (fileExists("Quillcast.qcg")) openListFile(*gList_, "Quillcast.qcg");
    // Runs whether or not the file was there, so the status also reflects an empty start.
    state_.UpdateStatus();
}

}  // namespace qc::addresses
