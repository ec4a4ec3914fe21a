#pragma once
// The small window that stays while the sign-in with the provider waits for
// the browser: what to do, the provider's address to copy should no browser
// have opened, and Cancel. Where the provider offers it, "Use a code
// instead" signs in on another device: the window then shows the code and
// the address where it is entered.
#include <QDialog>
#include <QUrl>
#include <functional>

#include "common/prompts.h"
#include "common/views.h"
#include "signin/provider_sign_in.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qc::app {

class SignInWindow : public QDialog {
    Q_OBJECT
public:
    SignInWindow(QWidget* parent, bool offersDevice);
    void showAddress(const QUrl& url);
    void showCode(const signin::DeviceCode& code);

signals:
    void deviceChosen();

private:
    QLabel* text_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* code_ = nullptr;
    QPushButton* device_ = nullptr;
};

// Signs in as the settings say: the browser opens the provider's page and
// the window shows its address until the provider sends the browser back,
// Cancel is clicked or five minutes pass.
void signInWithBrowser(signin::ProviderSignIn& signIn, const SettingsView& settings, QWidget* parent,
                       const std::function<void(const QUrl&)>& openBrowser);

// The token a login takes. Where there is no sign-in to take it from, the
// person is asked to sign in, as a missing password is asked for; declined,
// the need is the login's error.
std::string tokenOrSignIn(signin::ProviderSignIn& signIn, const SettingsView& settings,
                          const std::string& user, bool fresh, Prompts& prompts, QWidget* parent,
                          const std::function<void(const QUrl&)>& openBrowser);

}  // namespace qc::app
