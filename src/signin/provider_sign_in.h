#pragma once
// The sign-in with the provider as the settings describe it: the provider's
// preset or the endpoints of Other, the client, the user. It keeps one
// keeper of tokens for each provider, client and user for the run, signs in
// with the browser and signs out.
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/credentials.h"
#include "common/views.h"
#include "signin/code_flow.h"
#include "signin/device_flow.h"
#include "signin/token_keeper.h"

namespace qc::signin {

class ProviderSignIn {
public:
    explicit ProviderSignIn(PasswordStore& keyring) : keyring_(keyring) {}

    // The code flow's settings of the sign-in the settings name.
    static CodeFlowSettings flowSettings(const SettingsView& settings);
    // The access token of the user's sign-in (the login's token source).
    std::string token(const SettingsView& settings, const std::string& user, bool fresh);
    // Signs in with the browser; the tokens are kept. Cancel ends a sign-in
    // that waits (from the window's thread).
    void signIn(const SettingsView& settings, const std::function<void(const QUrl&)>& openBrowser);
    // Whether the provider signs in on another device too (RFC 8628).
    static bool offersDevice(const SettingsView& settings);
    // Signs in with a code the person enters on another device; show tells
    // the code and the address.
    void signInOnDevice(const SettingsView& settings, const std::function<void(const DeviceCode&)>& show);
    void cancel();
    void signOut(const SettingsView& settings);
    bool isSignedIn(const SettingsView& settings);

private:
    TokenKeeper& keeper(const SettingsView& settings, const std::string& user);

    PasswordStore& keyring_;
    std::map<std::string, std::unique_ptr<TokenKeeper>> keepers_;
    // Cancels the sign-in that waits; null when none does.
    std::function<void()> cancelRunning_;
};

}  // namespace qc::signin
