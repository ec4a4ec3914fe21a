/*
 * Lets the user write a mail's subject and body, list its attachments and name a merge data file,
 * and opens, saves and clears that message as one document. Widgets hold the subject, body and
 * format, while the attachment paths and the data file live in members that the list and the data
 * line mirror, so both sides have to change together. Edits reach the document state through
 * change handlers for the text fields and the format, and directly from the attachment and data
 * commands. The sending side reads the message back through the const view methods, which read the
 * data file again when it has changed on disk.
 */
#include "message/message_page.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "common/file_error.h"
#include "common/files.h"
#include "common/guarded.h"
#include "common/page_splitter.h"
#include "common/paths.h"
#include "common/picture_button.h"
#include "common/sorted_text.h"
#include "common/text.h"
#include "common/text_entry.h"
#include "message/body_lines.h"
#include "message/message_file.h"

namespace qc::message {
namespace {

// Filters alternate a label and its patterns, separated by a bar; several patterns under one label
// are separated by semicolons.
constexpr const char* kMessageFilter = "Messages|*.qcm|All files|*.*";
constexpr const char* kAttachmentFilter =
    "All "
    "files|*.*|Archives|*.zip;*.rar;*.arj|Programs|*.exe;*.com|Images|*.bmp;*.gif;*.jpe|Sound|*.wav;*.mid;"
    "*.mp3;*.au";
constexpr const char* kDataFilter = "Data files|*.csv;*.txt|All files|*.*";
// Buttons and fields are 22 high and placed at 2, which leaves 2 pixels free below them.
constexpr int kPanelHeight = 26;
// Where the three buttons end: the last one starts at 45 and is 22 wide.
constexpr int kSubjectLeft = 67;
// The format choice at the right end of the subject's strip.
constexpr int kFormatWidth = 110;

QWidget* strip(const char* name, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->setFixedHeight(kPanelHeight);
    return panel;
}

// Made without a parent: the splitter takes ownership when the box is added to it. The layout is
// already in place, so callers add their widgets through layout().
QWidget* container(const char* name) {
    auto* box = new QWidget;
    box->setObjectName(name);
    box->setMinimumHeight(30);  // the splitter leaves each side at least this much
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return box;
}

}  // namespace

// The page keeps references to state, prompts and settings, so all three must outlive it.
MessagePage::MessagePage(DocumentState& state, Prompts& prompts, const SettingsView& settings,
                         QWidget* parent)
    : QWidget(parent), state_(state), prompts_(prompts), settings_(settings), clock_([] {
          return QDateTime::currentDateTime();
      }) {
    setObjectName("pMessage");
    buildControls();
    buildPopup();
}

// Places the button by hand, since the strips that use it have no layout. At 22 wide, the lefts 1,
// 23 and 45 put three buttons edge to edge.
QToolButton* MessagePage::addButton(QWidget* panel, const char* name, const char* hint, int left) {
    QToolButton* button = pictureButton(panel, name, hint);
    button->setGeometry(left, 2, 22, 22);
    return button;
}

void MessagePage::buildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new PageSplitter(Qt::Vertical, "mSplitter", this);
    layout->addWidget(splitter_);

    QWidget* top = container("mContainer");
    mPanel_ = strip("mPanel", top);
    mClear_ = addButton(mPanel_, "mClear", "Clear message", 1);
    auto* mLoad = addButton(mPanel_, "mLoad", "Open message", 23);
    mSave_ = addButton(mPanel_, "mSave", "Save message", 45);
    subject_ = new QLineEdit(mPanel_);
    subject_->setObjectName("mSubject");
    subject_->setAccessibleName("Subject");
    subject_->setPlaceholderText("Subject");  // the field has no label of its own
    keepNulsOut(*subject_);
    // Qt's own default of 32767 characters would cut a longer subject when it is loaded.
    subject_->setMaxLength(std::numeric_limits<int>::max());  // no length limit of its own
    subject_->setGeometry(kSubjectLeft, 2, 100, 22);
    format_ = new QComboBox(mPanel_);
    format_->setObjectName("mFormat");
    // The order of the items must match the values of MessageFormat, because markdown() and
    // setFormat() compare and set the index by casting the enum: 0 is plain text, 1 is Markdown.
    format_->addItem("Plain text");
    format_->addItem("Markdown");
    format_->setAccessibleName("Message format");
    format_->setToolTip(
        "Markdown: *italic*, **bold**, [link](https://...), ![picture](file.png), lists and headings");
    format_->setAccessibleDescription(format_->toolTip());
    // Only a starting place; mPanelResize() sets the real width and position once the strip gets
    // its size.
    format_->setGeometry(kSubjectLeft + 103, 2, kFormatWidth, 22);
    body_ = new TextEntryEditor(top);
    body_->setObjectName("mMessage");
    body_->setAccessibleName("Message body");
    body_->setMinimumHeight(4);
    body_->setTabChangesFocus(true);  // Tab moves on to the attachment commands
    top->layout()->addWidget(mPanel_);
    top->layout()->addWidget(body_);

    QWidget* bottom = container("aContainer");
    QWidget* aPanel = strip("aPanel", bottom);
    aClear_ = addButton(aPanel, "aClear", "Clear attachment list", 1);
    auto* aAdd = addButton(aPanel, "aAdd", "Add attachment", 23);
    aDelete_ = addButton(aPanel, "aDelete", "Remove selected attachment(s)", 45);
    auto* caption = new QLabel("Attachments (saved with message)", aPanel);
    caption->setObjectName("aCaption");
    caption->setGeometry(kSubjectLeft, 2, 300, 22);
    aList_ = new QListWidget(bottom);
    aList_->setObjectName("aList");
    aList_->setAccessibleName("Attachments (saved with message)");
    aList_->setSelectionMode(QAbstractItemView::SingleSelection);
    aList_->setUniformItemSizes(true);
    aList_->setMinimumHeight(4);
    caption->setBuddy(aList_);
    bottom->layout()->addWidget(aPanel);
    bottom->layout()->addWidget(aList_);

    splitter_->addWidget(top);
    splitter_->addWidget(bottom);
    // The splitter scales these to the height it really has, so they act as a ratio between
    // message and attachments.
    splitter_->setSizes({150, 88});
    // Has to come before the tab order below, which looks up a button made here by its object
    // name. It adds its strip to the page's layout, so the line ends up under the splitter.
    buildDataLine(this);

    // A chain in which each call starts from the widget the one before ended on; a new control has
    // to be linked in on both sides.
    setTabOrder(mClear_, mLoad);
    setTabOrder(mLoad, mSave_);
    setTabOrder(mSave_, subject_);
    setTabOrder(subject_, format_);
    setTabOrder(format_, body_);
    setTabOrder(body_, aClear_);
    setTabOrder(aClear_, aAdd);
    setTabOrder(aAdd, aDelete_);
    setTabOrder(aDelete_, aList_);
    setTabOrder(aList_, findChild<QWidget*>("mDataChoose"));
    setTabOrder(findChild<QWidget*>("mDataChoose"), mDataClear_);

    connect(mClear_, &QToolButton::clicked, this, guarded(prompts_, [this] { mClearClick(); }));
    connect(mLoad, &QToolButton::clicked, this, guarded(prompts_, [this] { mLoadClick(); }));
    connect(mSave_, &QToolButton::clicked, this, guarded(prompts_, [this] { mSaveClick(); }));
    connect(aClear_, &QToolButton::clicked, this, guarded(prompts_, [this] { aClearClick(); }));
    connect(aAdd, &QToolButton::clicked, this, guarded(prompts_, [this] { aAddClick(); }));
    connect(aDelete_, &QToolButton::clicked, this, guarded(prompts_, [this] { aDeleteClick(); }));
    connect(subject_, &QLineEdit::textChanged, this, guarded(prompts_, [this] { subjectChanged(); }));
    // Connected only after the items were added: the first item moves the index from -1 to 0,
    // which would otherwise mark a new message as changed.
    connect(format_, &QComboBox::currentIndexChanged, this,
            guarded(prompts_, [this] { state_.SetMessageChange(); }));
    connect(body_, &QPlainTextEdit::textChanged, this,
            guarded(prompts_, [this] { state_.SetMessageChange(); }));
    // The strip has no layout, so its resize events are what keep the subject and the format
    // choice fitted to its width.
    mPanel_->installEventFilter(this);
    aList_->installEventFilter(this);
}

void MessagePage::buildDataLine(QWidget* parent) {
    QWidget* panel = strip("mDataPanel", parent);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 2, 2);
    auto* caption = new QLabel("Merge data", panel);
    caption->setObjectName("mDataCaption");
    mDataFile_ = new QLabel(panel);
    mDataFile_->setObjectName("mDataFile");
    mDataFile_->setToolTip("The data file whose columns are fields of each recipient's mail");
    caption->setBuddy(mDataFile_);
    auto* choose = new QPushButton("Choose data file\u2026", panel);
    choose->setObjectName("mDataChoose");
    choose->setAccessibleName("Choose data file\u2026");
    choose->setToolTip("Choose the data file whose columns are fields of each recipient's mail");
    mDataClear_ = new QPushButton("No data file", panel);
    mDataClear_->setObjectName("mDataClear");
    mDataClear_->setAccessibleName("No data file");
    mDataClear_->setToolTip("Send the message without a data file");
    row->addWidget(caption);
    // The stretch gives the file's summary all the width the other widgets leave.
    row->addWidget(mDataFile_, 1);
    row->addWidget(choose);
    row->addWidget(mDataClear_);
    layout()->addWidget(panel);
    connect(choose, &QPushButton::clicked, this, guarded(prompts_, [this] { mDataChooseClick(); }));
    connect(mDataClear_, &QPushButton::clicked, this, guarded(prompts_, [this] { mDataClearClick(); }));
    // Shows the state without a file. It comes last because showDataFile() writes to both the
    // label and the clear button.
    setDataFile({});
}

// Keeps data_ and the line that shows it in step. It marks nothing as changed; the choose and
// clear commands do that themselves.
void MessagePage::setDataFile(merge::DataFile data) {
    data_ = std::move(data);
    showDataFile();
}

// Const because dataFile() calls it after a refresh; it changes the widgets but no member.
void MessagePage::showDataFile() const {
    const QString shown = data_.named() ? toQString(merge::dataSummary(data_)) : QString("(none)");
    mDataFile_->setText(shown);
    // A screen reader reads the name alone, so the name carries what the line shows.
    mDataFile_->setAccessibleName("Merge data: " + shown);
    mDataClear_->setEnabled(data_.named());
}

// The result is never null, even without a data file; callers test named() or the table. It points
// at the page's own member, so a later refresh, choice or load changes what a kept pointer sees.
const merge::DataFile* MessagePage::dataFile() const {
    if (merge::refreshDataFile(data_)) showDataFile();
    return &data_;
}

void MessagePage::mDataChooseClick() {
    const auto chosen = prompts_.openFile("", kDataFilter);
    if (!chosen) return;
    // A file that cannot be read leaves the message as it was.
    const merge::FileStamp stamp = merge::fileStamp(*chosen);
    // The argument is complete before setDataFile() runs, so an exception while reading leaves
    // data_, the line and the changed flag untouched.
    setDataFile({merge::storedDataPath(*chosen, workingDirectory()), merge::readDataTable(*chosen), stamp});
    state_.markChanged(Document::Message);
    state_.UpdateStatus();
}

void MessagePage::mDataClearClick() {
    if (!data_.named()) return;
    setDataFile({});
    state_.markChanged(Document::Message);
    state_.UpdateStatus();
}

void MessagePage::subjectChanged() {
    // The subject is one line: a line break pasted into it becomes a blank,
    // so that neither the message file nor the mail header is broken by it.
    QString text = subject_->text();
    if (text.contains('\r') || text.contains('\n')) {
        const int caret = subject_->cursorPosition();
        // The pair goes first so that it becomes one blank: "a\r\nb" turns into "a b", where
        // replacing the single characters first would give two blanks.
        text.replace("\r\n", " ");
        text.replace('\r', ' ');
        text.replace('\n', ' ');
        subject_->setText(text);  // runs this handler again with the mended text
        // setText() moves the caret to the end, so it is put back, limited to the shorter text: a
        // caret at 4 in "a\r\nb" lands at 3.
        subject_->setCursorPosition(std::min(caret, static_cast<int>(text.size())));
        // The nested run has already reported the change.
        return;
    }
    state_.SetMessageChange();
}

bool MessagePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mPanel_ && event->type() == QEvent::Resize) {
        mPanelResize();
    } else if (watched == aList_ && event->type() == QEvent::KeyPress) {
        // Returning true keeps the key from the list itself; other keys go on to it as usual.
        if (aListKeyDown(static_cast<QKeyEvent*>(event)->key())) return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Gives the subject what the format choice and the gaps leave. A strip 400 wide gives 400 - 70 -
// 110 - 3 = 217, with the format choice at 287 and ending at 397. Below a width of 203 the subject
// stays at 20 and the format choice stops moving left.
void MessagePage::mPanelResize() {
    const int width = std::max(20, mPanel_->width() - (kSubjectLeft + 3) - kFormatWidth - 3);
    subject_->resize(width, subject_->height());
    format_->move(kSubjectLeft + width + 3, format_->y());
}

void MessagePage::LoadMessage(const std::string& path) {
    MessageDocument doc = readMessageFile(path);
    // Only a text that differs counts as a change, as with any edit.
    const QString subject = toQString(doc.subject);
    if (subject_->text() != subject) subject_->setText(subject);
    const QString body = editorTextOf(doc.body);
    if (body_->text() != body) body_->setPlainText(body);
    // The file may list the paths in any order, but aAddClick() looks for its insert position in a
    // sorted list.
    sortNoCase(doc.attachments);
    setAttachments(std::move(doc.attachments));
    setFormat(doc.format);
    // Relative picture paths in a Markdown body are resolved against this folder when the mail is
    // composed. It is stored as an absolute path, so a later change of the working directory does
    // not move it.
    folder_ = fromQString(QFileInfo(pathToQString(path)).absolutePath());
    // Loading never reports: the line names a file that could not be read, and
    // a mailing with it halts before its first mail.
    setDataFile(merge::openDataFile(doc.dataFile));
}

void MessagePage::mLoadClick() {
    if (auto path = prompts_.openFile("Quillcast.qcm", kMessageFilter)) LoadMessage(*path);
    state_.UpdateStatus();
}

void MessagePage::mSaveClick() {
    auto chosen = prompts_.saveFile("Quillcast.qcm", kMessageFilter);
    if (!chosen) {
        state_.UpdateStatus();
        return;
    }
    const std::string path = withDefaultExtension(*chosen, ".qcm");
    // Plain text is saved with the lines as displayed, Markdown with the lines as typed. If the
    // write throws, the steps below are skipped: the message still counts as changed and the
    // picture folder stays the old one.
    writeMessageFile(path, {subject(), bodyLines(), attachments_, data_.path,
                            markdown() ? MessageFormat::Markdown : MessageFormat::PlainText});
    folder_ = fromQString(QFileInfo(pathToQString(path)).absolutePath());
    state_.markSaved(Document::Message);
    state_.UpdateStatus();
}

// Clears only the two text fields; the attachments, the format and the data file stay.
void MessagePage::mClearClick() {
    // Clearing an empty field is no change.
    if (!body_->document()->isEmpty()) body_->clear();
    if (!subject_->text().isEmpty()) subject_->clear();
    state_.UpdateStatus();
}

// Replaces the paths and the shown rows together, since aDeleteClick() uses a row number as an
// index into attachments_. It neither sorts nor marks a change; both are up to the caller.
void MessagePage::setAttachments(std::vector<std::string> paths) {
    attachments_ = std::move(paths);
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(attachments_.size()));
    for (const auto& path : attachments_) shown << pathToQString(path);
    aList_->clear();
    aList_->addItems(shown);
}

void MessagePage::aAddClick() {
    auto path = prompts_.openFile("", kAttachmentFilter);
    if (!path) return;
    // The comparison is exact, so two paths that differ only in case are both kept, although the
    // sorting ignores case. A duplicate changes nothing.
    if (std::find(attachments_.begin(), attachments_.end(), *path) != attachments_.end()) return;
    const std::size_t at = insertPositionNoCase(attachments_, *path);
    // The same index goes into the paths and the list, which keeps row and path matched.
    attachments_.insert(attachments_.begin() + static_cast<long>(at), *path);
    aList_->insertItem(static_cast<int>(at), pathToQString(*path));
    state_.UpdateStatus();
    state_.markChanged(Document::Message);
}

void MessagePage::aDeleteClick() {
    // The entries selected when the command starts; the list would select a
    // neighbour of each removed entry on its own.
    std::vector<int> selected;
    for (int i = 0; i < aList_->count(); ++i)
        if (aList_->item(i)->isSelected()) selected.push_back(i);
    // Runs from the last row to the first, so the remaining indices stay valid: with rows 1 and 3,
    // removing 1 first would move the other to 2.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        // takeItem() hands the item over to the caller, so it has to be deleted here.
        delete aList_->takeItem(*it);
        attachments_.erase(attachments_.begin() + *it);
        state_.markChanged(Document::Message);
    }
    // Drops the neighbour the list has selected by itself, so that pressing Delete again does not
    // remove an entry nobody picked.
    aList_->clearSelection();
    state_.UpdateStatus();
}

bool MessagePage::aListKeyDown(int key) {
    if (key != Qt::Key_Delete) return false;
    aDeleteClick();
    return true;
}

void MessagePage::aClearClick() {
    // Tested before the list is emptied; clearing an empty list is no change.
    if (!attachments_.empty()) state_.markChanged(Document::Message);
    setAttachments({});
    state_.UpdateStatus();
}

// Attachments, format and data file do not count, so a message with attachments alone has no
// content.
bool MessagePage::hasContent() const {
    return !body_->document()->isEmpty() || !subject_->text().isEmpty();
}

// Works from the counts passed in, not from the page's own fields. Opening a message and adding an
// attachment are not switched here.
void MessagePage::updateCommands(const CommandCounts& counts) {
    for (QToolButton* b : {aClear_, aDelete_}) b->setEnabled(counts.attachments > 0);
    for (QToolButton* b : {mClear_, mSave_}) b->setEnabled(counts.messageContent);
}

std::string MessagePage::subject() const {
    return fromQString(subject_->text());
}
std::string MessagePage::bodyText() const {
    return fromQString(body_->text());
}
std::vector<std::string> MessagePage::bodyLines() const {
    // Markdown keeps the lines as typed: a table row or a heading that word
    // wrap breaks on screen stays one line.
    if (markdown()) return typedLines(*body_);
    return displayedLines(*body_);
}

bool MessagePage::markdown() const {
    return format_->currentIndex() == static_cast<int>(MessageFormat::Markdown);
}

void MessagePage::setFormat(MessageFormat format) {
    // Only a format that differs counts as a change, as with any edit.
    if (format_->currentIndex() != static_cast<int>(format))
        format_->setCurrentIndex(static_cast<int>(format));
}

std::vector<std::string> MessagePage::rowEntries() const {
    // Called for its refresh alone, so that the rows come from the file as it is now.
    dataFile();
    // Naming no file gives no entries, while a named file without a readable table throws, so the
    // caller can tell the two apart.
    if (!data_.named()) return {};
    if (!data_.table) throw FileError::cannotOpen(data_.path);
    return merge::rowEntries(*data_.table);
}

}  // namespace qc::message
