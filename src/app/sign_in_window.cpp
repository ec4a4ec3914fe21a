#include "app/sign_in_window.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "signin/sign_in_error.h"

namespace qc::app {

SignInWindow::SignInWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("SignInWindow");
    setWindowTitle("Sign in");
    setWindowModality(Qt::ApplicationModal);
    auto* column = new QVBoxLayout(this);
    auto* text = new QLabel(
        "Sign in at your provider's page, which has opened in your browser. If none opened, open this "
        "address "
        "there:",
        this);
    text->setObjectName("siText");
    text->setWordWrap(true);
    column->addWidget(text);
    address_ = new QLineEdit(this);
    address_->setObjectName("siAddress");
    address_->setAccessibleName("Address of the provider's sign-in page");
    address_->setReadOnly(true);
    column->addWidget(address_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setObjectName("siCancel");
    cancel->setAccessibleName("Cancel");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    setTabOrder(address_, cancel);
    resize(460, sizeHint().height());
}

void SignInWindow::showAddress(const QUrl& url) {
    address_->setText(url.toString(QUrl::FullyEncoded));
    address_->setCursorPosition(0);
}

void signInWithBrowser(signin::ProviderSignIn& signIn, const SettingsView& settings, QWidget* parent,
                       const std::function<void(const QUrl&)>& openBrowser) {
    SignInWindow window(parent);
    QObject::connect(&window, &QDialog::rejected, &window, [&signIn] { signIn.cancel(); });
    signIn.signIn(settings, [&](const QUrl& url) {
        window.showAddress(url);
        window.show();
        openBrowser(url);
    });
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
    return signIn.token(settings, user, false);
}

}  // namespace qc::app
