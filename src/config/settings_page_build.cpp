// Builds the controls of the Configuration page.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "common/guarded.h"
#include "common/picture_button.h"
#include "config/navigation.h"
#include "config/settings_page.h"

namespace qc::config {
namespace {

// The builders place their controls by hand from these pixel values. A list's label gets
// kFieldLeft - kLabelLeft - 4 = 100 pixels, which equals the default labelWidth of addField, so
// text fields and lists both start at 104. Change kFieldLeft and that default together, or the two
// kinds of row no longer line up.
constexpr int kHeaderHeight = 22;
constexpr int kColumnWidth = 64;
constexpr int kLabelLeft = 0;
constexpr int kFieldLeft = 104;
// With fields 21 pixels high, a step of 24 leaves 3 pixels between two rows.
constexpr int kRowHeight = 24;
constexpr int kFieldHeight = 21;
constexpr int kFirstRow = 8;

// The caller gives only the left edge. The lefts 1, 22 and 43 put three buttons of 20 pixels one
// pixel apart, and they end at 22, above the first navigation button at 26.
QToolButton* fileButton(QWidget* column, const char* name, const char* hint, int left) {
    QToolButton* button = pictureButton(column, name, hint);
    button->setGeometry(left, 2, 20, 20);
    return button;
}

// The page owns the label as its parent, so callers may drop the returned pointer.
QLabel* fieldLabel(QWidget* page, const char* text, int top, int width, QWidget* buddy) {
    auto* label = new QLabel(text, page);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(kLabelLeft, top, width, kFieldHeight);
    // The buddy link is more than a keyboard aid: rowOf finds the label of a sign-in row through
    // it. A label without its buddy would stay on the page when its row is hidden or moved.
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// Lays out the header across both columns, the buttons on the left and the stacked pages on the
// right. The add helpers and this method append to tabChain_ as they go, so the order of creation
// here, and of the builder calls below, is the order chainTabOrder later gives the Tab key.
void SettingsPage::buildFrame() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    container_ = new QWidget(this);
    container_->setObjectName("sContainer");
    outer->addWidget(container_);
    auto* grid = new QGridLayout(container_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    header_ = new QLabel(kNavigation[0].header, container_);
    header_->setObjectName("sPanel");
    header_->setFixedHeight(kHeaderHeight);
    header_->setIndent(4);
    QFont headerFont("Arial");
    headerFont.setPixelSize(16);
    headerFont.setBold(true);
    header_->setFont(headerFont);
    QPalette grey = header_->palette();
    grey.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    header_->setPalette(grey);
    header_->setAccessibleName("Settings page");
    // The accessible name stays the same for every page, while the description holds the name of
    // the page shown. It starts with entry 0, like the visible text.
    header_->setAccessibleDescription(kNavigation[0].header);
    grid->addWidget(header_, 0, 0, 1, 2);

    auto* column = new QWidget(container_);
    column->setObjectName("sPanelTab");
    column->setFixedWidth(kColumnWidth);
    grid->addWidget(column, 1, 0);
    sLoad_ = fileButton(column, "sLoad", "Open old configuration settings", 1);
    tabChain_.push_back(sLoad_);
    sSave_ = fileButton(column, "sSave", "Save configuration settings", 22);
    tabChain_.push_back(sSave_);
    sAbout_ = fileButton(column, "sAbout", "About...", 43);
    tabChain_.push_back(sAbout_);
    // Buttons go in by the order of kNavigation, so index i means the same entry in navigation_
    // and in the table. Entry 0 stands at 26 and entry 5 at 26 + 5 * 24 = 146.
    for (std::size_t i = 0; i < kNavigation.size(); ++i) {
        auto* button = new QToolButton(column);
        button->setObjectName(kNavigation[i].button);
        button->setText(kNavigation[i].caption);
        button->setAccessibleName(kNavigation[i].caption);
        button->setAutoRaise(true);
        button->setCheckable(true);
        // Buttons with this flag and the same parent form one group, so checking one releases the
        // other without code here. The file buttons share the parent but are not given the flag
        // here.
        button->setAutoExclusive(true);
        button->setGeometry(1, 26 + static_cast<int>(i) * 24, kColumnWidth - 2, 22);
        navigation_.push_back(button);
        tabChain_.push_back(button);
    }
    // A stacked widget shows the first page added to it, so the first button is checked to agree
    // with that page and with the header text set above.
    navigation_.front()->setChecked(true);

    pages_ = new QStackedWidget(container_);
    pages_->setObjectName("sPages");
    grid->addWidget(pages_, 1, 1);
    // The builders must be called in the order of the table: each addPage appends to the stack,
    // and the page's place there has to match its button. The index also ties each builder to its
    // entry, so reordering kNavigation means reordering these lines.
    buildMailSending(addPage(kNavigation[0].page));
    buildSend(addPage(kNavigation[1].page));
    buildMacroReplacement(addPage(kNavigation[2].page));
    buildTextInsert(addPage(kNavigation[3].page));
    buildProgram(addPage(kNavigation[4].page));
    buildMessageBody(addPage(kNavigation[5].page));
    // Installed last, so that eventFilter sees no event of the container while the controls it may
    // need are still null.
    container_->installEventFilter(this);
}

// Returns the inner widget, on which the builder puts its controls. The object name goes to the
// scroll area around it, which is what the stack holds.
QWidget* SettingsPage::addPage(const char* name) {
    auto* scroll = new QScrollArea(pages_);
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes to the page's controls, which scroll into view
    // The content follows the size of the view but does not shrink below its minimum size.
    // Controls placed by hand give no size hint of their own, so the setMinimumSize at the end of
    // a builder is what brings up the scroll bars in a small window. Raise it when adding rows.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    pages_->addWidget(scroll);
    return content;
}

// Adds a label and its text field as one row and appends the field to tabChain_.
QLineEdit* SettingsPage::addField(QWidget* page, int top, const char* label, const char* name,
                                  int labelWidth) {
    auto* field = new QLineEdit(page);
    field->setObjectName(name);
    // QLineEdit cuts text at 32767 characters unless told otherwise.
    field->setMaxLength(std::numeric_limits<int>::max());  // no length limit of its own
    // The default label width of 100 gives 0 + 100 + 4 = 104, the common field column. A wider
    // label pushes the field to the right: 148 gives 152.
    const int left = kLabelLeft + labelWidth + 4;
    field->setGeometry(left, top, 200, kFieldHeight);
    fieldLabel(page, label, top, labelWidth, field);
    tabChain_.push_back(field);
    return field;
}

QComboBox* SettingsPage::addList(QWidget* page, int top, const char* label, const char* name, int width,
                                 const std::vector<const char*>& entries) {
    auto* list = new QComboBox(page);
    list->setObjectName(name);
    list->setEditable(false);
    // Handlers work with the index of an entry, not its text. For example, showSignInFields takes
    // index 1 of the Login list as the sign-in, so inserting or reordering entries changes what an
    // index means.
    for (const char* entry : entries) list->addItem(entry);
    list->setGeometry(kFieldLeft, top, width, kFieldHeight);
    list->setAccessibleName(label);  // a drop-down list would otherwise be named by its entry
    fieldLabel(page, label, top, kFieldLeft - kLabelLeft - 4, list);
    tabChain_.push_back(list);
    return list;
}

QCheckBox* SettingsPage::addCheckBox(QWidget* page, int left, int top, int width, const char* caption,
                                     const char* name) {
    auto* box = new QCheckBox(caption, page);
    box->setObjectName(name);
    box->setGeometry(left, top, width, 17);
    tabChain_.push_back(box);
    return box;
}

// The rows advance with "top +=" inside the call, so each argument already holds the new row: 8
// for the server, then 32 and 56, then 80, 104 and 128 for the three fields of the loop.
void SettingsPage::buildMailSending(QWidget* page) {
    int top = kFirstRow;
    auto* server = server_ = addField(page, top, "SMTP Server", "sServer");
    server->setToolTip("The URL of your SMTP server");
    auto* from = addField(page, top += kRowHeight, "From (name)", "sFrom");
    from->setToolTip("Your real name");
    mail_ = addField(page, top += kRowHeight, "From (e-mail)", "sMail");
    // One menu serves all three fields below. It holds no target itself, which is why openPopup is
    // told the field it was opened on.
    popup_ = new QMenu(this);
    popup_->setObjectName("sPopup");
    auto* copy = popup_->addAction("&Copy from \"From E-Mail\"");
    copy->setObjectName("spMail");
    popup_->setDefaultAction(copy);
    connect(copy, &QAction::triggered, this, guarded(prompts_, [this] { spMailClick(); }));
    for (auto [label, name] :
         {std::pair{"Organization", "sOrganization"}, std::pair{"Reply-To (e-mail)", "sReply"},
          std::pair{"Sender (e-mail)", "sSender"}}) {
        QLineEdit* field = addField(page, top += kRowHeight, label, name);
        // With this policy the field emits a signal in place of showing its own edit menu. The
        // position arrives in the field's coordinates and has to be mapped, since openPopup takes
        // a global one. The From (e-mail) field is left out because it is the source of the copy.
        field->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(field, &QLineEdit::customContextMenuRequested, this,
                guarded(prompts_,
                        [this, field](const QPoint& pos) { openPopup(field, field->mapToGlobal(pos)); }));
    }
    buildLogin(page, top + kRowHeight + 8);
}

// Starting at 160, the rows stand at 160, 184, 208 and 232, and the test button at 256. That
// button ends at 281, so the sign-in rows begin at 281 + 8 = 289.
void SettingsPage::buildLogin(QWidget* page, int top) {
    auto* security = security_ =
        addList(page, top, "Security", "sSecurity", 120, {"Automatic", "STARTTLS", "SSL/TLS", "None"});
    security->setToolTip(
        "How the connection to the server is protected: Automatic uses TLS on port 465 and "
        "STARTTLS wherever the server offers it");
    user_ = addField(page, top += kRowHeight, "User name", "sUser");
    user_->setAccessibleName("User name");
    user_->setToolTip("Your login name at the SMTP server; empty for no login");
    password_ = addField(page, top += kRowHeight, "Password", "sPassword");
    password_->setAccessibleName("Password");
    password_->setEchoMode(QLineEdit::Password);
    password_->setToolTip("Your password at the SMTP server; it is never written to the settings file");
    remember_ = addCheckBox(page, kFieldLeft, top += kRowHeight, 200, "Remember password", "sRemember");
    remember_->setToolTip("Keep the password in the desktop keyring; otherwise it is asked once per run");
    testConnection_ = new QPushButton("Test connection", page);
    testConnection_->setObjectName("sTestConnection");
    testConnection_->setAccessibleName("Test connection");
    testConnection_->setToolTip(
        "Connect to the server, start TLS, log in and disconnect, and tell how it went");
    testConnection_->setGeometry(kFieldLeft, top += kRowHeight, 120, 25);
    // The add helpers enter their controls in tabChain_ themselves. A control created directly,
    // like this button, has to be appended by hand and at its place in the order.
    tabChain_.push_back(testConnection_);
    // The row height is passed along because the constant is local to this source file. The result
    // is the bottom of the rows with all of them counted, so the minimum height below has room for
    // the sign-in even while its rows are hidden.
    top = buildSignIn(page, top + 25 + 8, kRowHeight);
    page->setMinimumSize(240, top + kFirstRow);
}

// The running top must grow by the height of what was just placed: 22 after a check box,
// kRowHeight after a number box, and 4 more between groups. The first check box stands at 8 + 24 +
// 8 = 40 and the fifth at 40 + 4 * 22 = 128.
void SettingsPage::buildSend(QWidget* page) {
    priority_ =
        addList(page, kFirstRow, "Send priority...", "sPriority", 120, {"Highest", "Normal", "Lowest"});
    int top = kFirstRow + kRowHeight + 8;
    for (auto [caption, name] :
         {std::pair{"Simulate sending only", "sSimulate"}, std::pair{"Send backup to sender", "sBackup"},
          std::pair{"Logout automatically", "sLogout"},
          std::pair{"Allow recip. to exist twice", "sDupRecip"}}) {
        addCheckBox(page, 8, top, 260, caption, name);
        top += 22;
    }
    QCheckBox* keep = addCheckBox(page, 8, top, 260, "Keep the connection between mails", "sKeepConnection");
    keep->setToolTip(
        "Send the mails one after another over one connection to the server instead of one "
        "connection per mail");
    top += 22 + 4;
    // The lowest value is 1 here, while the two limits below start at 0 because 0 switches them
    // off.
    addNumberBox(page, top, "Mails per connection", "sMailsPerSession", "", {1, 100000},
                 "After this many mails a new connection to the server is opened");
    // sProviderChange looks up this box and the next by their object names. If a name changes here
    // alone, the provider's limit is no longer filled in, and no error tells so.
    addNumberBox(page, top += kRowHeight, "At most", "sMaxPerMinute", "mails a minute", {0, 100000},
                 "The job waits between mails to stay within your provider's limit; 0 for no limit");
    addNumberBox(page, top += kRowHeight, "At most", "sMaxPerDay", "mails a day", {0, 1000000},
                 "Recipients of the last 24 hours, as your provider counts them, backup copies and "
                 "test mails too; the job waits when the day is full; 0 for no limit");
    top += kRowHeight + 4;
    QCheckBox* skip = addCheckBox(page, 8, top, 260, "Set refused recipients aside", "sSkipRefused");
    skip->setToolTip("A recipient the server refuses is set aside and the job goes on with the next one");
    top += 22 + 4;
    addNumberBox(page, top, "Retry temporary failures for", "sRetryMinutes", "minutes", {0, 1440},
                 "How long a mail the server cannot take for the moment is tried again; 0 halts at once");
    addNumberBox(page, top += kRowHeight, "After a limit reply, continue after", "sContinueAfterLimit",
                 "minutes", {0, 1440},
                 "When the server says the account has reached its limit, the job waits this long and "
                 "tries again, twice as long after each further limit reply; 0 halts and waits for you");
    top += kRowHeight + 4;
    buildRecipientChoice(page, top);
}

// Comes last on the Send page, because it also sets the minimum size of the whole page from the
// last row it places.
void SettingsPage::buildRecipientChoice(QWidget* page, int top) {
    QCheckBox* unsubscribe = addCheckBox(page, 8, top, 260, "Add an unsubscribe address", "sUnsubscribe");
    unsubscribe->setToolTip(
        "Every mail names an address the recipient can write to, or open, to be mailed no more");
    top += 22;
    // The labels' column as wide as its longer label in the page's font.
    const QFontMetrics metrics(page->font());
    // Both fields get the same label width, so they start in one column whatever the font. If the
    // longer text measures 100 pixels, the width is 112 and the fields start at 116.
    const int labelWidth = std::max(metrics.horizontalAdvance("Unsubscribe page"),
                                    metrics.horizontalAdvance("Do-not-mail list")) +
                           12;
    QLineEdit* url = addField(page, top, "Unsubscribe page", "sUnsubscribeUrl", labelWidth);
    url->setAccessibleName("Unsubscribe page");
    url->setToolTip(
        "An https address that unsubscribes with one click; may hold macros and fields, e.g. "
        "https://club.example/unsub?m={tm}");
    QLineEdit* list = addField(page, top += kRowHeight, "Do-not-mail list", "sDoNotMail", labelWidth);
    list->setAccessibleName("Do-not-mail list");
    list->setToolTip("The file of addresses that are never mailed, one a line");
    top += kRowHeight;
    page->setMinimumSize(310, top + kFirstRow);
}

// The caption is on the left, the box after it and the unit, if there is one, on the right. At the
// least width of 170 the box starts at 8 + 170 + 2 = 180 and ends at 244, and the unit starts at
// 248.
QSpinBox* SettingsPage::addNumberBox(QWidget* page, int top, const char* before, const char* name,
                                     const char* after, std::pair<int, int> range, const char* hint) {
    // "At most [n] mails a minute": the box stands inside its caption.
    auto* label = new QLabel(before, page);
    // One column for every box of the page, wide enough for the longest caption.
    const int labelWidth = std::max(170, label->sizeHint().width());
    label->setGeometry(8, top, labelWidth, kFieldHeight);
    auto* box = new QSpinBox(page);
    box->setObjectName(name);
    // A QSpinBox pulls any value set later into this range, so a number from elsewhere that is too
    // large ends up at the upper bound.
    box->setRange(range.first, range.second);
    box->setGeometry(8 + labelWidth + 2, top, 64, kFieldHeight);
    // The unit is part of the spoken name because two boxes share the caption "At most". They are
    // told apart as "At most … mails a minute" and "At most … mails a day". An empty unit leaves
    // the caption alone.
    box->setAccessibleName(*after ? QString(before) + " \u2026 " + after : QString(before));
    box->setToolTip(hint);
    label->setBuddy(box);
    if (*after) (new QLabel(after, page))->setGeometry(8 + labelWidth + 70, top, 100, kFieldHeight);
    tabChain_.push_back(box);
    return box;
}

// The nine rows start at 8 + 24 = 32 and end at 32 + 9 * 24 = 248, which gives a minimum height of
// 256.
void SettingsPage::buildMacroReplacement(QWidget* page) {
    useMacros_ = addCheckBox(page, 8, kFirstRow, 300, "Use macro replacement in message", "sUseMacros");
    struct Row {
        const char* label;
        const char* name;
        const char* accessibleName;  // the labels repeat those of the Mail Sending page
    };
    const Row rows[] = {
        {"To (name)", "sMacroToName", "To (name) macro"},
        {"Default To name", "sMacroToDefault", "Default To name"},
        {"To (e-mail)", "sMacroToMail", "To (e-mail) macro"},
        {"From (name)", "sMacroFromName", "From (name) macro"},
        {"From (e-mail)", "sMacroFromMail", "From (e-mail) macro"},
        {"Organization", "sMacroOrganization", "Organization macro"},
        {"Reply-To (e-mail)", "sMacroReplyTo", "Reply-To (e-mail) macro"},
        {"Sender (e-mail)", "sMacroSender", "Sender (e-mail) macro"},
        {"Unsubscribe", "sMacroUnsubscribe", "Unsubscribe macro"},
    };
    int top = kFirstRow + kRowHeight;
    // The comparison needs the string_view: comparing two char pointers would compare addresses,
    // not text.
    for (const Row& row : rows) {
        // The default name belongs to the field above it and stands indented under it.
        const bool indented = std::string_view(row.name) == "sMacroToDefault";
        QLineEdit* field = addField(page, top, row.label, row.name, indented ? 148 : 100);
        field->setAccessibleName(row.accessibleName);
        // Collects the text fields so that they can be handled together; the check box above them
        // stays out of the list.
        macroFields_.push_back(field);
        top += kRowHeight;
    }
    page->setMinimumSize(240, top + kFirstRow);
}

void SettingsPage::buildTextInsert(QWidget* page) {
    dateFormat_ = addList(page, kFirstRow, "Date format", "sDateFormat", 180,
                          {"Long format", "Long abreviated months", "Short alphabetical months",
                           "Short numerical months", "Datestamp"});
    timeFormat_ =
        addList(page, kFirstRow + kRowHeight, "Time format", "sTimeFormat", 180,
                {"24 Hours", "24 Hours with seconds", "12 Hours", "12 Hours with seconds", "Timestamp"});
    // Two rows and a gap below the first: 8 + 48 + 4 = 60. The count stands beside the slider, 4
    // pixels past its end, and the character button at 94.
    const int barTop = kFirstRow + 2 * kRowHeight + 4;
    bar_ = new QSlider(Qt::Horizontal, page);
    bar_->setObjectName("sBar");
    bar_->setRange(10, 80);
    bar_->setTickInterval(5);
    bar_->setTickPosition(QSlider::TicksBelow);
    // A page step equal to the tick interval moves the slider by one tick mark, from 10 to 15 for
    // example.
    bar_->setPageStep(5);
    bar_->setGeometry(kFieldLeft, barTop, 160, 28);
    fieldLabel(page, "Bar length", barTop, kFieldLeft - kLabelLeft - 4, bar_);
    tabChain_.push_back(bar_);
    // The label is created empty; showBarCount is there to fill it.
    barCount_ = new QLabel(page);
    barCount_->setObjectName("sbCount");
    barCount_->setGeometry(kFieldLeft + 164, barTop, 30, kFieldHeight);
    barCount_->setAccessibleName("Bar length count");
    // The button gets no caption here, as setBarCharCaption supplies it. Its accessible name is
    // set separately, so that it tells the purpose whatever the caption is.
    barChar_ = new QPushButton(page);
    barChar_->setObjectName("sBarChar");
    barChar_->setToolTip("Change the character used for inserted bars");
    barChar_->setAccessibleName("Change the character used for inserted bars");
    QFont captionFont("MS Sans Serif");
    captionFont.setPointSize(10);
    barChar_->setFont(captionFont);
    barChar_->setGeometry(kFieldLeft, barTop + 34, 25, 25);
    tabChain_.push_back(barChar_);
    page->setMinimumSize(240, barTop + 34 + 25 + kFirstRow);
}

void SettingsPage::buildProgram(QWidget* page) {
    hintsBox_ = addCheckBox(page, 8, kFirstRow, 300, "Show hints", "sHints");
    addCheckBox(page, 8, kFirstRow + 22, 300, "Maintain a logfile of all message send.", "sKeepLog");
    page->setMinimumSize(240, kFirstRow + 44 + kFirstRow);
}

// The font list stays empty until fillFonts runs, while the sizes are fixed and entered here.
void SettingsPage::buildMessageBody(QWidget* page) {
    fonts_ = new QListWidget(page);
    fonts_->setObjectName("sFonts");
    fonts_->setAccessibleName("Font");
    fonts_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Equal heights let the view measure one entry instead of each, which matters with many
    // installed fonts.
    fonts_->setUniformItemSizes(true);
    fonts_->setGeometry(4, 4, 240, 100);
    tabChain_.push_back(fonts_);
    sizes_ = new QListWidget(page);
    sizes_->setObjectName("sSize");
    sizes_->setAccessibleName("Font size");
    sizes_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Row and size differ by 5: size 5 is row 0, size 12 is row 7 and size 18 is row 13.
    for (int size = 5; size <= 18; ++size) sizes_->addItem(QString::number(size));
    sizes_->setGeometry(247, 4, 41, 100);
    tabChain_.push_back(sizes_);

    auto* bevel = new QFrame(page);
    bevel->setObjectName("sPrevBevel");
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    bevel->setGeometry(4, 110, 230, 36);
    // Created after the bevel, so it is drawn on top of it. The label lies one pixel inside the
    // bevel at the left and right, and its background is left clear so that the frame's surface
    // shows through.
    preview_ = new QLabel("The Quick Brown Fox Jumps Over The Lazy Dog", page);
    preview_->setObjectName("sPreview");
    preview_->setAccessibleName("Font preview");
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setAttribute(Qt::WA_TranslucentBackground);
    QPalette black = preview_->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    preview_->setPalette(black);
    QFont previewFont("Arial");
    previewFont.setPointSize(8);
    preview_->setFont(previewFont);
    preview_->setGeometry(5, 118, 228, 20);

    bold_ = addCheckBox(page, 250, 110, 70, "Bold", "sBold");
    // Starts from the box's own font, so that only the weight changes; the Italic box does the
    // same with the slant.
    QFont boldFont = bold_->font();
    boldFont.setBold(true);
    bold_->setFont(boldFont);
    italic_ = addCheckBox(page, 250, 129, 70, "Italic", "sItalic");
    QFont italicFont = italic_->font();
    italicFont.setItalic(true);
    italic_->setFont(italicFont);
    wordwrap_ = addCheckBox(page, 8, 148, 200, "Wordwrap message", "sWordwrap");
}

// Links each control to the one before it: A, B, C gives the pairs A-B and B-C. It must run after
// all builders, since a control appended later is not linked. Starting at 1 makes an empty or
// single-entry chain do nothing.
void SettingsPage::chainTabOrder() {
    for (std::size_t i = 1; i < tabChain_.size(); ++i) setTabOrder(tabChain_[i - 1], tabChain_[i]);
}

}  // namespace qc::config
