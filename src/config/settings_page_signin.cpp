// The rows of the sign-in with the provider on the Mail Sending page: how
// the login is made, the provider and what its sign-in needs. A provider's
// preset fills in the server, port and security it is known by.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <tuple>
#include <utility>

#include "common/guarded.h"
#include "common/text.h"
#include "config/settings_page.h"
#include "signin/provider_presets.h"

namespace qc::config {
namespace {

// The control and the label that names it.
std::vector<QWidget*> rowOf(QWidget* page, QWidget* control) {
    // The control comes first, then each label whose buddy it is. The label must exist already, so
    // call this after addField or addList has made the row.
    std::vector<QWidget*> row{control};
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->buddy() == control) row.push_back(label);
    return row;
}

}  // namespace

// Rows enter signInRows_ from top to bottom, and showSignInFields stacks them in that order. With
// top 289 the Login list stands there, the provider at 313 and the buttons at 505, and the result
// is 505 + 25 + 8 = 538.
int SettingsPage::buildSignIn(QWidget* page, int top, int rowHeight) {
    // The providers a row shows for: every one, or Microsoft or Other alone.
    constexpr int kEvery = -1;
    // These values are compared with the current index of the Provider list, so the enum and the
    // entries of that list must keep the same order.
    constexpr int kMicrosoft = static_cast<int>(signin::Provider::Microsoft);
    constexpr int kOther = static_cast<int>(signin::Provider::Other);
    const auto add = [&](int only, QWidget* control) { signInRows_.push_back({only, rowOf(page, control)}); };
    login_ = addList(page, top, "Login", "sLogin", 200, {"Password", "Sign in with the provider"});
    login_->setToolTip(
        "A password, or a sign-in at your provider's page (Microsoft 365, Google) in its place");
    // The stack begins one row below Login. The Login list itself is not in signInRows_, so it
    // stays visible and can switch the rows back on.
    signInTop_ = top += rowHeight;
    signInRowHeight_ = rowHeight;
    provider_ = addList(page, top, "Provider", "sProvider", 200,
                        {"Other", "Microsoft 365 / Outlook", "Google Workspace", "Gmail (personal account)"});
    provider_->setToolTip("Picking a provider fills in its server, port and security");
    add(kEvery, provider_);
    QLineEdit* tenant = addField(page, top += rowHeight, "Tenant", "sTenant");
    tenant->setAccessibleName("Tenant");
    tenant->setToolTip(
        "\"organizations\", or your organisation's own tenant ID when its app is registered for it alone");
    add(kMicrosoft, tenant);
    for (auto [label, name, hint, only] :
         {std::tuple{"Sign-in URL", "sAuthUrl",
                     "The https address of the provider's authorization (sign-in) page", kOther},
          std::tuple{"Token URL", "sTokenUrl", "The https address where the program gets its tokens", kOther},
          std::tuple{"Device URL", "sDeviceUrl",
                     "The https address of the sign-in on another device; may be empty", kOther},
          std::tuple{"Scope", "sScope", "What the program asks to be allowed, as the provider names it",
                     kOther},
          std::tuple{"Client ID", "sClientId",
                     "The identifier of your organisation's registration of Quillcast at the provider",
                     kEvery},
          std::tuple{"Client secret", "sClientSecret",
                     "For providers whose desktop programs have one (Google); it is not a secret there",
                     kEvery}}) {
        QLineEdit* field = addField(page, top += rowHeight, label, name);
        field->setAccessibleName(label);
        field->setToolTip(hint);
        add(only, field);
    }
    auto* signIn = new QPushButton("Sign in…", page);
    signIn->setObjectName("sSignIn");
    signIn->setAccessibleName("Sign in");
    signIn->setToolTip(
        "Sign in at the provider's page in your browser; the program keeps the sign-in in the keyring");
    auto* signOut = new QPushButton("Sign out", page);
    signOut->setObjectName("sSignOut");
    signOut->setAccessibleName("Sign out");
    signOut->setToolTip("Forget the sign-in: the keyring lets it go");
    top += rowHeight;
    signIn->setGeometry(provider_->x(), top, 96, 25);
    signOut->setGeometry(signIn->x() + 104, top, 96, 25);
    for (QPushButton* button : {signIn, signOut}) tabChain_.push_back(button);
    // Both buttons form one row, so they show together and take up a single row height.
    signInRows_.push_back({-1, {signIn, signOut}});
    connect(signIn, &QPushButton::clicked, this, guarded(prompts_, [this] { sSignInClick(); }));
    connect(signOut, &QPushButton::clicked, this, guarded(prompts_, [this] { sSignOutClick(); }));
    // This signal also comes when code sets the index, so the rows follow a loaded settings file
    // as well as a click.
    connect(login_, &QComboBox::currentIndexChanged, this, [this] { showSignInFields(); });
    connect(provider_, &QComboBox::currentIndexChanged, this, [this] { showSignInFields(); });
    // Only a person's choice fills the page: loading a settings file leaves its server alone.
    connect(provider_, &QComboBox::activated, this, guarded(prompts_, [this] { sProviderChange(); }));
    // The lists took index 0 while being filled, before the signals were connected, so the first
    // arrangement has to be made by hand. With "Password" selected it hides every row below Login.
    showSignInFields();
    return top + 25 + 8;
}

// Hidden rows are moved too but add no height, so the next shown row takes their place. From 313
// with Google picked, the provider stands at 313, Client ID at 337, Client secret at 361 and the
// buttons at 385. Only the vertical position changes, so labels and controls keep their columns.
void SettingsPage::showSignInFields() {
    const bool signIn = login_->currentIndex() == 1;
    const int provider = provider_->currentIndex();
    int top = signInTop_;
    for (const auto& [only, row] : signInRows_) {
        const bool shown = signIn && (only < 0 || only == provider);
        for (QWidget* w : row) {
            w->setVisible(shown);
            w->move(w->x(), top);
        }
        if (shown) top += signInRowHeight_;
    }
    enableLoginFields();
}

void SettingsPage::sProviderChange() {
    const signin::ProviderPreset preset = signin::providerPreset(provider_->currentIndex());
    // A preset without a server changes nothing, so what was typed before stays.
    if (preset.server.isEmpty()) return;
    // Server and port share one field, written as "server:port".
    server_->setText(preset.server + ":" + QString::number(preset.port));
    security_->setCurrentIndex(preset.security);
    // The provider's known limits, which the person may change.
    for (auto [name, value] :
         {std::pair{"sMaxPerMinute", preset.perMinute}, std::pair{"sMaxPerDay", preset.perDay}})
        if (auto* box = findChild<QSpinBox*>(name); box && value > 0) box->setValue(value);
}

// Without a handler the click does nothing. An error raised by signIn_ leaves the method before
// the message, so success is reported only after the call has returned.
void SettingsPage::sSignInClick() {
    if (!signIn_) return;
    signIn_();
    prompts_.message("Sign in", "Signed in as " + user() + ".", Icon::Information,
                     static_cast<Buttons>(Button::Ok));
}

// The message follows the call for the same reason as in sSignInClick: an error raised while
// signing out skips it.
void SettingsPage::sSignOutClick() {
    if (!signOut_) return;
    signOut_();
    prompts_.message("Sign out", "Signed out: Quillcast no longer holds a sign-in of " + user() + ".",
                     Icon::Information, static_cast<Buttons>(Button::Ok));
}

}  // namespace qc::config
