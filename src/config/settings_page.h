#pragma once
// The "Configuration" page: the header naming the settings page shown, the
// column of file and page buttons, and the six settings pages whose controls
// hold every setting. Also keeps the body editor's display in line with the
// "Message Body settings" page and switches the main window's hints.
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/credentials.h"
#include "common/document_state.h"
#include "common/prompts.h"
#include "common/views.h"
#include "config/settings_table.h"

class QAbstractButton;
class QCheckBox;
class QSpinBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;

namespace qc::config {

class ControlSettingsView;
class HintSwitch;
class SettingValues;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(DocumentState& state, Prompts& prompts, QWidget* mainWindow, QWidget* parent = nullptr);
    ~SettingsPage() override;

    // The editor whose font and word wrap follow the Body settings page.
    void setBodyEditor(QPlainTextEdit* editor);
    // Where the password of the login is kept, and the test behind "Test
    // connection": it serves the window's events until it ends with its
    // report (nothing when cancelled) or raises its error; meanwhile the
    // button reads "Cancel", and a click on it calls cancel.
    void setCredentials(Credentials* credentials);
    void setConnectionTest(std::function<std::optional<std::string>()> test, std::function<void()> cancel) {
        connectionTest_ = std::move(test);
        cancelTest_ = std::move(cancel);
    }
    // What "Sign in…" and "Sign out" do: sign in with the provider the
    // settings name (an error it raises is shown), and forget that sign-in.
    void setSignIn(std::function<void()> signIn, std::function<void()> signOut) {
        signIn_ = std::move(signIn);
        signOut_ = std::move(signOut);
    }
    // The installed font names, with "Default", into the font list.
    void fillFonts();
    // Sets every setting from the file, missing keys to their defaults. Never
    // fails; leaves the changed flag to its callers.
    void LoadConfig(const std::string& path);
    void sLoadClick();
    // Throws FileError "Unable to write to %s"; the flag then stays set.
    void sSaveClick();
    const SettingsView& settingsView() const;
    // sAbout: the main window connects the about window to it.
    QAbstractButton& aboutCommand();
    // Enables sSave exactly when the settings changed.
    void updateCommands(const CommandCounts& counts);

    void snMailSendingClick();
    void snSendClick();
    void snMacroReplacementClick();
    void snTextInsertClick();
    void snProgramClick();
    void snMessageBodyClick();

    void sBarChange();
    void sBarCharClick();
    void sHintsClick();
    void sUseMacrosClick();
    // Copies the From address into the field the context menu was opened on,
    // when that field has the keyboard focus.
    void spMailClick();
    void sFontsClick();
    void sSizeClick();
    void sBoldClick();
    void sItalicClick();
    void sWordwrapClick();
    void sContainerResize();
    // The password typed: kept for the run, and in the keyring when remembered.
    // Not a setting: it leaves the changed flag alone.
    void sPasswordChange();
    void sRememberClick();
    void sTestConnectionClick();
    // A provider picked: its server, port and security fill the page.
    void sProviderChange();
    void sSignInClick();
    void sSignOutClick();
    // The Password field shows what is known for the user and server.
    void showPassword();

    // Opens the context menu sPopup on one of its fields.
    void openPopup(QLineEdit* field, const QPoint& globalPos);
    HintSwitch& hintSwitch() { return *hints_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildFrame();
    QWidget* addPage(const char* name);
    void buildMailSending(QWidget* page);
    void buildLogin(QWidget* page, int top);
    // The rows of the sign-in with the provider from top on; gives the bottom.
    int buildSignIn(QWidget* page, int top, int rowHeight);
    // Provider rows only for a sign-in, endpoint rows only for Other, the tenant only for Microsoft.
    void showSignInFields();
    void buildSend(QWidget* page);
    // The Send page's unsubscribe address and do-not-mail list.
    void buildRecipientChoice(QWidget* page, int top);
    void buildMacroReplacement(QWidget* page);
    void buildTextInsert(QWidget* page);
    void buildProgram(QWidget* page);
    void buildMessageBody(QWidget* page);
    QLineEdit* addField(QWidget* page, int top, const char* label, const char* name, int labelWidth = 100);
    QComboBox* addList(QWidget* page, int top, const char* label, const char* name, int width,
                       const std::vector<const char*>& entries);
    QCheckBox* addCheckBox(QWidget* page, int left, int top, int width, const char* caption,
                           const char* name);
    // A number box between a caption and a unit, as "At most [n] mails a minute" reads.
    QSpinBox* addNumberBox(QWidget* page, int top, const char* before, const char* name, const char* after,
                           std::pair<int, int> range, const char* hint);
    void connectHandlers();
    void chainTabOrder();

    void showSettingsPage(int index);
    void applyValues(const SettingValues& values);
    void afterLoading(std::string_view control);
    void setBarCharCaption(const std::string& caption);
    void showBarCount();
    void changePreviewFont(const std::function<void(QFont&)>& change);
    void updatePreviewStyle();
    void bodyEditorTakesPreviewFont();
    void applyWordwrap();
    void enableMacroFields();
    void enableLoginFields();
    std::string user() const;
    std::string server() const;
    std::vector<std::string> fontEntries() const;

    DocumentState& state_;
    Prompts& prompts_;
    QWidget* mainWindow_;
    QPlainTextEdit* editor_ = nullptr;

    QWidget* container_ = nullptr;
    QLabel* header_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QToolButton* sLoad_ = nullptr;
    QToolButton* sSave_ = nullptr;
    QToolButton* sAbout_ = nullptr;
    std::vector<QToolButton*> navigation_;
    std::vector<QWidget*> tabChain_;  // focusable controls in their tab order
    std::array<QWidget*, kSettingCount> controls_{};

    QLineEdit* mail_ = nullptr;
    std::vector<QLineEdit*> macroFields_;
    QComboBox* dateFormat_ = nullptr;
    QComboBox* timeFormat_ = nullptr;
    QComboBox* priority_ = nullptr;
    QSlider* bar_ = nullptr;
    QLabel* barCount_ = nullptr;
    QPushButton* barChar_ = nullptr;
    QCheckBox* hintsBox_ = nullptr;
    QCheckBox* useMacros_ = nullptr;
    QListWidget* fonts_ = nullptr;
    QListWidget* sizes_ = nullptr;
    int selectedAtPress_ = -1;  // the entry selected when the mouse went down on a list
    QCheckBox* bold_ = nullptr;
    QCheckBox* italic_ = nullptr;
    QCheckBox* wordwrap_ = nullptr;
    QLabel* preview_ = nullptr;
    QLineEdit* server_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* remember_ = nullptr;
    QPushButton* testConnection_ = nullptr;
    QComboBox* login_ = nullptr;
    QComboBox* provider_ = nullptr;
    QComboBox* security_ = nullptr;
    // The rows below Login in their order, each with the providers it shows
    // for (-1: every one), stacked from signInTop_ without gaps.
    std::vector<std::pair<int, std::vector<QWidget*>>> signInRows_;
    int signInTop_ = 0;
    int signInRowHeight_ = 0;
    std::function<void()> signIn_;
    std::function<void()> signOut_;
    Credentials* credentials_ = nullptr;
    std::function<std::optional<std::string>()> connectionTest_;
    std::function<void()> cancelTest_;
    bool testRunning_ = false;
    QMenu* popup_ = nullptr;
    QLineEdit* popupComponent_ = nullptr;

    std::unique_ptr<HintSwitch> hints_;
    std::unique_ptr<ControlSettingsView> view_;
};

}  // namespace qc::config
