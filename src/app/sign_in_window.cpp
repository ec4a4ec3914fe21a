/*
 * Runs the provider sign-in behind a small dialog and fetches the login token, asking for a
 * sign-in when there is none. tokenOrSignIn tries the token first and falls back to
 * signInWithBrowser, which owns the window for the length of one sign-in. The window holds no
 * sign-in logic: its signals reach the ProviderSignIn through lambdas, and the sign-in's callbacks
 * fill in the address or the code.
 */
#include "app/sign_in_window.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "signin/sign_in_error.h"

namespace qc::app {

SignInWindow::SignInWindow(QWidget* parent, bool offersDevice) : QDialog(parent) {
    setObjectName("SignInWindow");
    setWindowTitle("Sign in");
    setWindowModality(Qt::ApplicationModal);
    auto* column = new QVBoxLayout(this);
    text_ = new QLabel(
        "Sign in at your provider's page, which has opened in your browser. If none opened, open this "
        "address "
        "there:",
        this);
    text_->setObjectName("siText");
    text_->setWordWrap(true);
    column->addWidget(text_);
    address_ = new QLineEdit(this);
    address_->setObjectName("siAddress");
    address_->setAccessibleName("Address of the provider's sign-in page");
    address_->setReadOnly(true);
    column->addWidget(address_);
    code_ = new QLineEdit(this);
    code_->setObjectName("siCode");
    code_->setAccessibleName("Code to enter at the provider");
    code_->setReadOnly(true);
    // Stays hidden through the browser sign-in; showCode fills and reveals it.
    code_->hide();
    column->addWidget(code_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // ActionRole keeps a click from accepting or rejecting the dialog, so the same window can go
    // on to show the code.
    device_ = buttons->addButton("Use a code instead", QDialogButtonBox::ActionRole);
    device_->setObjectName("siDevice");
    device_->setAccessibleName("Use a code instead");
    device_->setToolTip("Sign in on another device (a phone, say) with a code");
    device_->setVisible(offersDevice);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setObjectName("siCancel");
    cancel->setAccessibleName("Cancel");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(device_, &QPushButton::clicked, this, &SignInWindow::deviceChosen);
    column->addWidget(buttons);
    setTabOrder(address_, code_);
    setTabOrder(code_, device_);
    setTabOrder(device_, cancel);
    resize(460, sizeHint().height());
}

void SignInWindow::showAddress(const QUrl& url) {
    address_->setText(url.toString(QUrl::FullyEncoded));
    // Setting the text leaves the cursor at its end; moving it back shows a long address from its
    // start.
    address_->setCursorPosition(0);
}

void SignInWindow::showCode(const signin::DeviceCode& code) {
    text_->setText("On any device, open this address and enter the code below:");
    address_->setText(code.verificationUri);
    code_->setText(code.userCode);
    code_->show();
    // The switch is made once, so the button goes when the code appears.
    device_->hide();
    show();
}

void signInWithBrowser(signin::ProviderSignIn& signIn, const SettingsView& settings, QWidget* parent,
                       const std::function<void(const QUrl&)>& openBrowser) {
    SignInWindow window(parent, signin::ProviderSignIn::offersDevice(settings));
    bool onDevice = false;
    // Escape rejects the dialog just as Cancel does, so both end the wait.
    QObject::connect(&window, &QDialog::rejected, &window, [&signIn] { signIn.cancel(); });
    QObject::connect(&window, &SignInWindow::deviceChosen, &window, [&] {
        // Set before the cancel, so that the catch below can tell a switch to the code from a real
        // cancel or failure.
        onDevice = true;
        signIn.cancel();
    });
    try {
        signIn.signIn(settings, [&](const QUrl& url) {
            window.showAddress(url);
            window.show();
            openBrowser(url);
        });
        return;
    } catch (const signin::ESignInError&) {
        // Without the switch the error belongs to the caller. With it, the error only marks the
        // end of the browser attempt.
        if (!onDevice) throw;
    }
    // Outside the try: a cancel or failure during the device sign-in goes straight to the caller.
    signIn.signInOnDevice(settings, [&](const signin::DeviceCode& code) { window.showCode(code); });
}

std::string tokenOrSignIn(signin::ProviderSignIn& signIn, const SettingsView& settings,
                          const std::string& user, bool fresh, Prompts& prompts, QWidget* parent,
                          const std::function<void(const QUrl&)>& openBrowser) {
    try {
        return signIn.token(settings, user, fresh);
    } catch (const signin::ESignInNeeded&) {
        if (prompts.message("Sign in",
                            "Quillcast holds no sign-in of " + user + " at the provider. Sign in now?",
                            Icon::Question, Button::Yes | Button::No) != Button::Yes)
            throw;
    }
    signInWithBrowser(signIn, settings, parent, openBrowser);
    // fresh is false here even if the caller asked for it, since the sign-in has only just been
    // made.
    return signIn.token(settings, user, false);
}

}  // namespace qc::app
