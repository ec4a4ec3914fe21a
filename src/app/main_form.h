#pragma once
// The main window: builds the three pages, the logo strip, the status bar and
// the Help button, wires the areas, and keeps the document state.
#include <QDesktopServices>
#include <QMainWindow>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/layout.h"
#include "common/credentials.h"
#include "common/document_state.h"
#include "common/prompts.h"
#include "signin/provider_sign_in.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace qc {
class PageSplitter;
}
namespace qc::message {
class MessagePage;
}
namespace qc::addresses {
class RecipientsPage;
class TProgressForm;
}  // namespace qc::addresses
namespace qc::config {
class SettingsPage;
}
namespace qc::sending {
class ConnectionTest;
class SendJob;
class TPreviewForm;
}  // namespace qc::sending

namespace qc::app {

class TAboutForm;
class TFormEnhance;
class HelpWindow;

class TMainForm : public QMainWindow, public DocumentState {
    Q_OBJECT
public:
    // store keeps the login's password; by default the desktop keyring.
    explicit TMainForm(Prompts& prompts, QWidget* parent = nullptr,
                       std::unique_ptr<PasswordStore> store = {});
    ~TMainForm() override;

    // Reads the message, group and settings files of the working directory
    // and leaves every document unchanged. Errors escape to the caller.
    void startUp();

    void UpdateStatus() override;
    void ShowListLimitMessage() override;
    // Asks about each changed document; false keeps the window open.
    bool FormCloseQuery();
    void HelpClick();
    void sAboutClick();

    void setAboutForm(TAboutForm* form) { aboutForm_ = form; }
    void setProgressForm(addresses::TProgressForm* form);

    message::MessagePage& messagePage() { return *messagePage_; }
    addresses::RecipientsPage& recipientsPage() { return *recipientsPage_; }
    config::SettingsPage& settingsPage() { return *settingsPage_; }
    sending::SendJob& sendJob() { return *sendJob_; }
    Credentials& credentials() { return *credentials_; }
    // What opens the provider's page for a sign-in: the system's browser.
    void setBrowser(std::function<void(const QUrl&)> open) { browser_ = std::move(open); }
    sending::TPreviewForm& previewForm() { return *previewForm_; }
    const LayoutRefs& layoutRefs() const { return refs_; }

    static constexpr const char* kCaption = "Quillcast ";
    static constexpr const char* kVersion = "v0.80a (Build 2314)";

signals:
    // The window closed: every question was answered and the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildStatusBar();
    // Offers back the recipients of a mailing that did not end.
    void resumeInterruptedMailing();
    // A mailing in progress (running, paused or halted) is stopped, its
    // journal kept for the next start, once the person agrees; false keeps
    // the window open and the mailing as it is.
    bool stopMailingToClose();

    Prompts& prompts_;
    std::unique_ptr<PasswordStore> store_;
    std::unique_ptr<Credentials> credentials_;
    std::unique_ptr<signin::ProviderSignIn> signIn_;
    std::function<void(const QUrl&)> browser_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    LayoutRefs refs_;
    QTabWidget* pageControl_ = nullptr;
    QPushButton* help_ = nullptr;
    QLabel* statusAttachments_ = nullptr;
    QLabel* statusRecipients_ = nullptr;
    QWidget* pageStack_ = nullptr;
    PageSplitter* mSplitter_ = nullptr;
    PageSplitter* gSplitter_ = nullptr;
    config::SettingsPage* settingsPage_ = nullptr;
    message::MessagePage* messagePage_ = nullptr;
    addresses::RecipientsPage* recipientsPage_ = nullptr;
    std::unique_ptr<sending::SendJob> sendJob_;
    std::unique_ptr<sending::ConnectionTest> connectionTest_;
    std::unique_ptr<sending::TPreviewForm> previewForm_;
    TFormEnhance* constrain_ = nullptr;
    TAboutForm* aboutForm_ = nullptr;
    HelpWindow* helpWindow_ = nullptr;
};

}  // namespace qc::app
