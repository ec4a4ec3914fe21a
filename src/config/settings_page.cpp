/*
 * Runs the settings page: fills its controls from an INI file or the defaults, saves them back,
 * and reacts to the user's changes. The controls themselves hold the current settings; controls_
 * follows the order of the settings table, and view_ reads through it when saving. The preview
 * label holds the chosen font, which is passed on to the body editor once one is set. User actions
 * go through handlers that update dependent displays and call SetConfigChange, while loading goes
 * through applyValues and afterLoading. The password is kept out of the settings file and goes
 * through the credentials object instead.
 */
#include "config/settings_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "common/files.h"
#include "common/guarded.h"
#include "common/ini_file.h"
#include "common/text.h"
#include "common/text_entry.h"
#include "config/control_settings_view.h"
#include "config/display_rules.h"
#include "config/hint_switch.h"
#include "config/navigation.h"
#include "config/settings_file.h"
#include "config/settings_layout.h"

namespace qc::config {
namespace {

constexpr const char* kSettingsFile = "Quillcast.ini";
constexpr const char* kSettingsFilter = "Settings|*.ini|All files|*.*";

// Asks for the selection rather than the current row, since the two can differ. Gives -1 when
// nothing is selected.
int selectedRow(const QListWidget* list) {
    const auto rows = list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// Selects an entry (none for -1) without counting as the user's choice.
void selectRow(QListWidget* list, int row) {
    const QSignalBlocker quiet(list);
    list->clearSelection();
    list->setCurrentRow(row);
    if (row < 0) list->setCurrentItem(nullptr);
}

}  // namespace

SettingsPage::SettingsPage(DocumentState& state, Prompts& prompts, QWidget* mainWindow, QWidget* parent)
    : QWidget(parent), state_(state), prompts_(prompts), mainWindow_(mainWindow) {
    // The order of these steps matters. The controls must exist before they are looked up by
    // object name, and hints_ must exist before applyValues, which switches the hints when it
    // reaches sHints. The handlers are connected last, so that filling in the defaults does not
    // report a change.
    setObjectName("pSettings");
    buildFrame();
    chainTabOrder();
    for (std::size_t i = 0; i < kSettingCount; ++i)
        controls_[i] = findChild<QWidget*>(QString::fromLatin1(kSettingsTable[i].control));
    hints_ = std::make_unique<HintSwitch>(mainWindow_, QSet<QString>{"sServer", "sFrom", "sBarChar"});
    view_ = std::make_unique<ControlSettingsView>(controls_, preview_);
    // The controls start at the defaults, before any change counts.
    applyValues(SettingValues());
    connectHandlers();
}

SettingsPage::~SettingsPage() = default;

// Plain settings only report a change and are connected by control type in the loop; those with a
// further effect get their own handler below it. Check boxes use clicked, which setChecked does
// not emit, so loading them reports nothing. Fields, lists and spin boxes use signals that also
// fire when code changes the value, so loading can report changes through them.
void SettingsPage::connectHandlers() {
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        QWidget* control = controls_[i];
        const std::string_view name = kSettingsTable[i].control;
        if (auto* field = qobject_cast<QLineEdit*>(control)) {
            keepNulsOut(*field);
            connect(field, &QLineEdit::textChanged, this,
                    guarded(prompts_, [this] { state_.SetConfigChange(); }));
        } else if (auto* list = qobject_cast<QComboBox*>(control))
            connect(list, &QComboBox::currentIndexChanged, this,
                    guarded(prompts_, [this] { state_.SetConfigChange(); }));
        else if (auto* spin = qobject_cast<QSpinBox*>(control))
            connect(spin, &QSpinBox::valueChanged, this,
                    guarded(prompts_, [this] { state_.SetConfigChange(); }));
        else if (name == "sSimulate" || name == "sBackup" || name == "sLogout" || name == "sDupRecip" ||
                 name == "sKeepConnection" || name == "sSkipRefused" || name == "sKeepLog")
            connect(static_cast<QCheckBox*>(control), &QCheckBox::clicked, this,
                    guarded(prompts_, [this] { state_.SetConfigChange(); }));
    }
    connect(bar_, &QSlider::valueChanged, this, guarded(prompts_, [this] { sBarChange(); }));
    connect(barChar_, &QPushButton::clicked, this, guarded(prompts_, [this] { sBarCharClick(); }));
    connect(hintsBox_, &QCheckBox::clicked, this, guarded(prompts_, [this] { sHintsClick(); }));
    connect(useMacros_, &QCheckBox::clicked, this, guarded(prompts_, [this] { sUseMacrosClick(); }));
    connect(bold_, &QCheckBox::clicked, this, guarded(prompts_, [this] { sBoldClick(); }));
    connect(italic_, &QCheckBox::clicked, this, guarded(prompts_, [this] { sItalicClick(); }));
    connect(wordwrap_, &QCheckBox::clicked, this, guarded(prompts_, [this] { sWordwrapClick(); }));
    // The chosen entry is the selected one: moving the focus into a list marks
    // an entry current without choosing it.
    connect(fonts_, &QListWidget::itemSelectionChanged, this, guarded(prompts_, [this] {
                if (selectedRow(fonts_) >= 0) sFontsClick();
            }));
    connect(sizes_, &QListWidget::itemSelectionChanged, this, guarded(prompts_, [this] {
                if (selectedRow(sizes_) >= 0) sSizeClick();
            }));
    // A click on the entry already selected changes no selection, yet it is a
    // choice like any other.
    using ListHandler = void (SettingsPage::*)();
    for (const auto& choice : {std::pair<QListWidget*, ListHandler>{fonts_, &SettingsPage::sFontsClick},
                               std::pair<QListWidget*, ListHandler>{sizes_, &SettingsPage::sSizeClick}}) {
        QListWidget* list = choice.first;
        // Mouse events of a list arrive at its viewport, so the filter that records
        // selectedAtPress_ has to sit there and not on the list.
        list->viewport()->installEventFilter(this);
        connect(list, &QListWidget::itemClicked, this,
                guarded(prompts_, [this, list, handler = choice.second](QListWidgetItem* item) {
                    // With row 3 selected, a click on row 3 finds selectedAtPress_ at 3 and runs
                    // the handler here. A click on row 5 also finds 3 there, so nothing runs here;
                    // the selection change has already run the handler once.
                    if (list->row(item) == selectedAtPress_) (this->*handler)();
                }));
    }
    using Handler = void (SettingsPage::*)();
    // These must stay in the order of navigation_ and kNavigation, because button i is connected
    // to handler i and each handler passes its own index to showSettingsPage.
    const Handler pageHandlers[] = {
        &SettingsPage::snMailSendingClick,      &SettingsPage::snSendClick,
        &SettingsPage::snMacroReplacementClick, &SettingsPage::snTextInsertClick,
        &SettingsPage::snProgramClick,          &SettingsPage::snMessageBodyClick};
    for (std::size_t i = 0; i < navigation_.size(); ++i)
        // On the checked state, however it came: a click, a key or a screen
        // reader's Toggle action.
        connect(navigation_[i], &QToolButton::toggled, this,
                guarded(prompts_, [this, handler = pageHandlers[i]](bool on) {
                    // The button being switched off emits toggled as well; only the one switched
                    // on may change the page.
                    if (on) (this->*handler)();
                }));
    connect(sLoad_, &QToolButton::clicked, this, guarded(prompts_, [this] { sLoadClick(); }));
    connect(sSave_, &QToolButton::clicked, this, guarded(prompts_, [this] { sSaveClick(); }));
    // editingFinished also comes when the field merely loses the focus. isModified is true only
    // after the user has edited the text, so a password that was just displayed is not handed back
    // as a newly typed one.
    connect(password_, &QLineEdit::editingFinished, this, guarded(prompts_, [this] {
                if (password_->isModified()) sPasswordChange();
            }));
    connect(remember_, &QCheckBox::clicked, this, guarded(prompts_, [this] { sRememberClick(); }));
    connect(testConnection_, &QPushButton::clicked, this,
            guarded(prompts_, [this] { sTestConnectionClick(); }));
    // Enabling follows each keystroke, but the password lookup waits until editing is finished, so
    // half-typed user or server names are not looked up.
    for (QLineEdit* field : {server_, user_}) {
        connect(field, &QLineEdit::textChanged, this, [this] { enableLoginFields(); });
        connect(field, &QLineEdit::editingFinished, this, guarded(prompts_, [this] { showPassword(); }));
    }
}

// The view reads the controls at each call, so a caller holding this reference sees later edits
// too. It is valid only as long as the page.
const SettingsView& SettingsPage::settingsView() const {
    return *view_;
}

// The editor takes over the preview's font and the wrap setting at once, as settings may have been
// loaded before it was set. A null editor is allowed: both calls then do nothing.
void SettingsPage::setBodyEditor(QPlainTextEdit* editor) {
    editor_ = editor;
    bodyEditorTakesPreviewFont();
    applyWordwrap();
}

void SettingsPage::fillFonts() {
    QStringList names = QFontDatabase::families();
    // Added before the sort, so that "Default" takes its alphabetical place among the families.
    names.append("Default");
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return compareNoCase(fromQString(a), fromQString(b)) < 0;
    });
    const QSignalBlocker quiet(fonts_);
    // Clearing the list also drops its selection, and nothing here restores it.
    fonts_->clear();
    fonts_->addItems(names);
}

std::vector<std::string> SettingsPage::fontEntries() const {
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(fonts_->count()));
    for (int i = 0; i < fonts_->count(); ++i) entries.push_back(fromQString(fonts_->item(i)->text()));
    return entries;
}

// ---- the settings file ----

void SettingsPage::LoadConfig(const std::string& path) {
    applyValues(readSettings(IniFile(path)));
}

void SettingsPage::applyValues(const SettingValues& values) {
    // Table order is the order in which the settings are applied.
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        const SettingDef& def = kSettingsTable[i];
        QWidget* control = controls_[i];
        // The casts below are unchecked: a table entry's holder must match the real type of its
        // control.
        switch (def.holder) {
            case Holder::Field: static_cast<QLineEdit*>(control)->setText(toQString(values.textAt(i))); break;
            case Holder::ListIndex: {
                auto* list = static_cast<QComboBox*>(control);
                list->setCurrentIndex(listIndexOrNone(values.numberAt(i), list->count()));
                break;
            }
            case Holder::TrackBar:
                bar_->setValue(barPosition(values.numberAt(i)));
                // Called directly because setValue emits nothing when the position stays the same,
                // and no handler is connected yet when the constructor applies the defaults.
                showBarCount();
                break;
            case Holder::Caption: setBarCharCaption(values.textAt(i)); break;
            case Holder::PreviewFontName: {
                // A stored font missing from the list gives way to the main window's family, or
                // the page's own when there is no main window.
                const std::string fallback =
                    fromQString((mainWindow_ ? mainWindow_->font() : font()).family());
                const FontChoice choice = chooseFont(fontEntries(), values.textAt(i), fallback);
                QFont f = preview_->font();
                f.setFamily(toQString(choice.name));
                preview_->setFont(f);
                selectRow(fonts_, choice.index);
                break;
            }
            case Holder::PreviewFontSize: {
                // A stored 8 selects row 3, as the list starts at 5. A stored 24 is still used for
                // the preview but selects no row, and a stored 0 becomes the default 8.
                const long size = usableFontSize(values.numberAt(i));
                QFont f = preview_->font();
                f.setPointSize(static_cast<int>(size));
                preview_->setFont(f);
                selectRow(sizes_, sizeListIndex(size));
                break;
            }
            case Holder::CheckBox:
                static_cast<QCheckBox*>(control)->setChecked(values.numberAt(i) != 0);
                break;
            // The limit is applied to the long before the cast to int. With a maximum of 100, a
            // stored 5000 becomes 100 and -3 becomes 0.
            case Holder::SpinBox:
                // Kept within the box's range, as the track bar keeps its own.
                static_cast<QSpinBox*>(control)->setValue(static_cast<int>(
                    std::clamp<long>(values.numberAt(i), 0, static_cast<QSpinBox*>(control)->maximum())));
                break;
        }
        afterLoading(def.control);
    }
}

// The displays that depend on a setting just loaded.
void SettingsPage::afterLoading(std::string_view control) {
    if (control == "sBold") {
        updatePreviewStyle();
    } else if (control == "sItalic") {
        // Font name, size and bold change only the preview while loading; the editor receives the
        // finished font here. Those settings must therefore come before sItalic in the table.
        updatePreviewStyle();
        bodyEditorTakesPreviewFont();
    } else if (control == "sWordwrap") {
        applyWordwrap();
    } else if (control == "sHints") {
        hints_->setHintsShown(hintsBox_->isChecked());
    } else if (control == "sUseMacros") {
        enableMacroFields();
    } else if (control == "sUser") {
        // The lookup uses the server field too, so sServer has to be loaded before sUser for the
        // password to match the new pair.
        enableLoginFields();
        showPassword();
    }
}

void SettingsPage::sLoadClick() {
    const auto chosen = prompts_.openFile(kSettingsFile, kSettingsFilter);
    if (!chosen) return;
    LoadConfig(*chosen);
    // Must follow LoadConfig, whose changes to fields, lists and spin boxes call SetConfigChange
    // through their signals.
    state_.markSaved(Document::Config);
    state_.UpdateStatus();
}

QAbstractButton& SettingsPage::aboutCommand() {
    return *sAbout_;
}

void SettingsPage::updateCommands(const CommandCounts& counts) {
    sSave_->setEnabled(counts.configChanged);
}

void SettingsPage::sSaveClick() {
    const auto chosen = prompts_.saveFile(kSettingsFile, kSettingsFilter);
    if (!chosen) return;
    IniFile ini(withDefaultExtension(*chosen, ".ini"));
    writeSettings(ini, *view_);
    ini.save();
    // Reached only when save() returns. If it throws, the settings are not marked as saved.
    state_.markSaved(Document::Config);
    state_.UpdateStatus();
}

// ---- page switching ----

void SettingsPage::showSettingsPage(int index) {
    // The index must be 0 to 5; it is not checked. It picks the entry of kNavigation and the
    // button in navigation_ alike.
    const auto& entry = kNavigation[static_cast<std::size_t>(index)];
    header_->setText(entry.header);
    header_->setAccessibleDescription(entry.header);
    pages_->setCurrentWidget(pages_->findChild<QWidget*>(entry.page));
    // Checking the button emits toggled, which leads back here through its handler. The second
    // time the button is already checked, so no signal follows and the circle ends.
    navigation_[static_cast<std::size_t>(index)]->setChecked(true);
}

void SettingsPage::snMailSendingClick() {
    showSettingsPage(0);
    // Has to come after the page switch, since showPassword does nothing while the field is
    // hidden.
    showPassword();
}
void SettingsPage::snSendClick() {
    showSettingsPage(1);
}
void SettingsPage::snMacroReplacementClick() {
    showSettingsPage(2);
}
void SettingsPage::snTextInsertClick() {
    showSettingsPage(3);
}
void SettingsPage::snProgramClick() {
    showSettingsPage(4);
}
void SettingsPage::snMessageBodyClick() {
    showSettingsPage(5);
}

// ---- the handlers of the pages ----

void SettingsPage::showBarCount() {
    barCount_->setText(QString::number(bar_->value()));
    barCount_->setAccessibleDescription(barCount_->text());
}

void SettingsPage::sBarChange() {
    showBarCount();
    state_.SetConfigChange();
}

void SettingsPage::setBarCharCaption(const std::string& caption) {
    // The button text needs "&" escaped, whereas the accessible description takes the caption
    // unchanged, having no shortcut marks.
    barChar_->setText(toQString(captionForDisplay(caption)));
    barChar_->setAccessibleDescription(toQString(caption));
}

void SettingsPage::sBarCharClick() {
    const auto chosen = prompts_.pickCharacter(fromQString(barChar_->font().family()));
    if (!chosen) return;
    setBarCharCaption(*chosen);
    state_.SetConfigChange();
}

void SettingsPage::sHintsClick() {
    hints_->setHintsShown(hintsBox_->isChecked());
    state_.SetConfigChange();
}

void SettingsPage::enableMacroFields() {
    for (QLineEdit* field : macroFields_) field->setEnabled(useMacros_->isChecked());
}

void SettingsPage::sUseMacrosClick() {
    enableMacroFields();
    state_.SetConfigChange();
}

void SettingsPage::openPopup(QLineEdit* field, const QPoint& globalPos) {
    popupComponent_ = field;
    popup_->popup(globalPos);
}

void SettingsPage::spMailClick() {
    QLineEdit* field = popupComponent_;
    // The address is filled in only if the field the menu was opened for still has the focus.
    if (!field || field != QApplication::focusWidget()) return;
    field->setText(mail_->text());
}

// ---- the login ----

void SettingsPage::setCredentials(Credentials* credentials) {
    // Only the pointer is kept, so the object must outlive its use here. Null means no
    // credentials: the remember box is cleared and no password is looked up.
    credentials_ = credentials;
    remember_->setChecked(credentials_ && credentials_->remember);
    showPassword();
}

std::string SettingsPage::user() const {
    return fromQString(user_->text());
}

std::string SettingsPage::server() const {
    return fromQString(server_->text());
}

void SettingsPage::enableLoginFields() {
    // A sign-in with the provider takes no password.
    const bool login = !user_->text().isEmpty() && (!login_ || login_->currentIndex() == 0);
    password_->setEnabled(login);
    remember_->setEnabled(login);
}

void SettingsPage::showPassword() {
    // The keyring is asked only when a person can see the field.
    if (!password_->isVisible()) return;
    std::optional<std::string> known;
    if (credentials_ && !user().empty()) {
        known = credentials_->known(user(), server());
        // A password in the keyring was remembered in an earlier run.
        if (known && credentials_->inKeyring(user(), server())) credentials_->remember = true;
    }
    // setChecked does not emit clicked, so showing the state does not run sRememberClick and
    // change what is remembered.
    remember_->setChecked(credentials_ && credentials_->remember);
    // An unknown password empties the field, so one belonging to the previous user or server does
    // not linger. The text is converted as UTF-8 here and in sPasswordChange, and the two must
    // agree.
    password_->setText(QString::fromStdString(known.value_or("")));
    password_->setModified(false);
}

void SettingsPage::sPasswordChange() {
    // Clearing the mark first keeps a following editingFinished or connection test from handing
    // over the same text again.
    password_->setModified(false);
    if (credentials_ && !user().empty())
        credentials_->typed(user(), server(), password_->text().toStdString());
}

void SettingsPage::sRememberClick() {
    if (!credentials_) return;
    credentials_->remember = remember_->isChecked();
    if (!user().empty()) credentials_->rememberChanged(user(), server());
}

void SettingsPage::sTestConnectionClick() {
    // While a test runs the button is its Cancel.
    if (testRunning_) {
        if (cancelTest_) cancelTest_();
        return;
    }
    // A password still being edited may not have had its editingFinished yet, so it is handed over
    // before the test uses it.
    if (password_->isModified()) sPasswordChange();
    if (!connectionTest_) return;
    const auto showing = [this](const char* text) {
        testConnection_->setText(text);
        testConnection_->setAccessibleName(text);
    };
    // Set before the call because a second click can arrive while connectionTest_ is still
    // running, if it processes events; that click must cancel and not start another test.
    testRunning_ = true;
    showing("Cancel");
    std::optional<std::string> report;
    try {
        report = connectionTest_();
    } catch (...) {
        // The button is restored before the exception goes on to the guarded handler; otherwise it
        // would stay "Cancel" and later clicks would never start a test.
        testRunning_ = false;
        showing("Test connection");
        throw;
    }
    testRunning_ = false;
    showing("Test connection");
    // A test that returns no report ends without a message.
    if (report) prompts_.message("Test connection", *report, Icon::Information, static_cast<int>(Button::Ok));
}

// ---- the body editor's display ----

void SettingsPage::updatePreviewStyle() {
    QFont f = preview_->font();
    f.setBold(bold_->isChecked());
    f.setItalic(italic_->isChecked());
    preview_->setFont(f);
}

void SettingsPage::bodyEditorTakesPreviewFont() {
    if (editor_) editor_->setFont(preview_->font());
}

void SettingsPage::applyWordwrap() {
    if (!editor_) return;
    const bool wrap = wordwrap_->isChecked();
    editor_->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    editor_->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// Shared by the four font handlers. Each changes one attribute on a copy of the preview's font, so
// the others survive, and the preview stays the source from which the editor's font is taken.
void SettingsPage::changePreviewFont(const std::function<void(QFont&)>& change) {
    QFont f = preview_->font();
    change(f);
    preview_->setFont(f);
    bodyEditorTakesPreviewFont();
    state_.SetConfigChange();
}

void SettingsPage::sFontsClick() {
    changePreviewFont([this](QFont& f) { f.setFamily(fonts_->item(selectedRow(fonts_))->text()); });
}

void SettingsPage::sSizeClick() {
    // The reverse of the selection made on loading: row 0 is 5 points and row 3 is 8.
    changePreviewFont([this](QFont& f) { f.setPointSize(selectedRow(sizes_) + kSizeListFirst); });
}

void SettingsPage::sBoldClick() {
    changePreviewFont([this](QFont& f) { f.setBold(bold_->isChecked()); });
}

void SettingsPage::sItalicClick() {
    changePreviewFont([this](QFont& f) { f.setItalic(italic_->isChecked()); });
}

void SettingsPage::sWordwrapClick() {
    applyWordwrap();
    state_.SetConfigChange();
}

// ---- layout ----

void SettingsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Lookups asked for while the page was hidden returned early, so the password is fetched now
    // that the field may be visible.
    showPassword();
}

bool SettingsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == container_ && event->type() == QEvent::Resize) sContainerResize();
    // The filter runs before the list handles the press, so this is still the selection from
    // before the click. The event is passed on, not consumed.
    if (event->type() == QEvent::MouseButtonPress)
        for (QListWidget* list : {fonts_, sizes_})
            if (watched == list->viewport()) selectedAtPress_ = selectedRow(list);
    return QWidget::eventFilter(watched, event);
}

void SettingsPage::sContainerResize() {
    for (const Placement& p : settingsPlacements(container_->width(), container_->height())) {
        QWidget* w = findChild<QWidget*>(QString::fromLatin1(p.control));
        // A placement whose control is not found is skipped.
        if (!w) continue;
        QRect g = w->geometry();
        // Moving keeps the size and setting the width keeps the left edge, so parts left unset
        // stay as they were. Negative sizes become 0: at container width 100, sServer's -73 gives
        // an empty field.
        if (p.left) g.moveLeft(*p.left);
        if (p.top) g.moveTop(*p.top);
        if (p.width) g.setWidth(std::max(0, *p.width));
        if (p.height) g.setHeight(std::max(0, *p.height));
        w->setGeometry(g);
    }
}

}  // namespace qc::config
