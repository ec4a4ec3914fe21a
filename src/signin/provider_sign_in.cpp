/*
 * Joins the mail settings to the sign-in flows and holds a TokenKeeper for each account used.
 * Calls that take settings read them anew, and keeper finds or creates the matching entry of
 * keepers_. signIn and signInOnDevice run a flow and hand its tokens to that keeper, which token
 * asks later. While a flow runs, cancelRunning_ is the way to stop it.
 */
#include "signin/provider_sign_in.h"

#include "common/text.h"
#include "config/setting_names.h"
#include "signin/provider_presets.h"
#include "signin/sign_in_error.h"

namespace qc::signin {
namespace {

QString settingText(const SettingsView& settings, const Setting<std::string>& name) {
    return toQString(settings.text(name));
}

ProviderPreset presetOf(const SettingsView& settings) {
    const Endpoints other{
        settingText(settings, setting::Mail::AuthUrl), settingText(settings, setting::Mail::TokenUrl),
        settingText(settings, setting::Mail::DeviceUrl), settingText(settings, setting::Mail::Scope)};
    return providerPreset(static_cast<int>(settings.integer(setting::Mail::Provider)),
                          settingText(settings, setting::Mail::Tenant), other);
}

}  // namespace

CodeFlowSettings ProviderSignIn::flowSettings(const SettingsView& settings) {
    const ProviderPreset preset = presetOf(settings);
    return {
        preset.endpoints,
        {settingText(settings, setting::Mail::ClientId), settingText(settings, setting::Mail::ClientSecret)},
        preset.redirectHost,
        preset.extraAuthParameters,
        settingText(settings, setting::Mail::User),
        0};
}

TokenKeeper& ProviderSignIn::keeper(const SettingsView& settings, const std::string& user) {
    const CodeFlowSettings flow = flowSettings(settings);
    if (flow.client.id.isEmpty())
        throw ESignInError("No client ID is entered for the sign-in with the provider");
    // Other providers are told apart by their token endpoint.
    const long provider = settings.integer(setting::Mail::Provider);
    const std::string name =
        provider == 0 ? QUrl(flow.endpoints.tokenUrl).host().toStdString() : std::to_string(provider);
    // The token address is in the key, so another Microsoft tenant gets its own keeper. The name
    // parts Google Workspace (2) from Gmail (3), which share one token address.
    const std::string key = name + "\n" + flow.client.id.toStdString() + "\n" + user + "\n" +
                            flow.endpoints.tokenUrl.toStdString();
    // A new key starts as a null entry that is filled below; if the construction throws, it stays
    // null and the next call tries again.
    std::unique_ptr<TokenKeeper>& kept = keepers_[key];
    if (!kept)
        kept =
            std::make_unique<TokenKeeper>(keyring_, QUrl(flow.endpoints.tokenUrl), flow.client, user, name);
    return *kept;
}

// user is part of the key, so it must equal the Mail::User setting to reach the keeper that signIn
// filled.
std::string ProviderSignIn::token(const SettingsView& settings, const std::string& user, bool fresh) {
    TokenKeeper& tokens = keeper(settings, user);
    return fresh ? tokens.refreshedAccessToken() : tokens.accessToken();
}

namespace {

// Runs the flow with its cancel at hand meanwhile.
template <typename Flow, typename Run>
Tokens running(std::function<void()>& cancel, Flow& flow, const Run& run) {
    // Refers to the caller's local flow, so it is cleared on both ways out, before that flow is
    // destroyed.
    cancel = [&flow] { flow.cancel(); };
    try {
        Tokens tokens = run();
        cancel = nullptr;
        return tokens;
    } catch (...) {
        cancel = nullptr;
        throw;
    }
}

}  // namespace

void ProviderSignIn::signIn(const SettingsView& settings,
                            const std::function<void(const QUrl&)>& openBrowser) {
    // Fetched first, so that a missing client ID throws before the browser opens. If the flow
    // throws, signedIn is not called.
    TokenKeeper& tokens = keeper(settings, settings.text(setting::Mail::User));
    CodeFlow flow(flowSettings(settings));
    tokens.signedIn(running(cancelRunning_, flow, [&] { return flow.run(openBrowser); }));
}

bool ProviderSignIn::offersDevice(const SettingsView& settings) {
    // True for Microsoft and false for both Google presets; Other follows the DeviceUrl setting.
    return !flowSettings(settings).endpoints.deviceUrl.isEmpty();
}

void ProviderSignIn::signInOnDevice(const SettingsView& settings,
                                    const std::function<void(const DeviceCode&)>& show) {
    TokenKeeper& tokens = keeper(settings, settings.text(setting::Mail::User));
    const CodeFlowSettings given = flowSettings(settings);
    DeviceFlow flow(QUrl(given.endpoints.deviceUrl), QUrl(given.endpoints.tokenUrl), given.client,
                    given.endpoints.scope);
    tokens.signedIn(running(cancelRunning_, flow, [&] { return flow.run(show); }));
}

void ProviderSignIn::cancel() {
    // Empty while no flow runs, and a cancel then does nothing.
    if (cancelRunning_) cancelRunning_();
}

void ProviderSignIn::signOut(const SettingsView& settings) {
    keeper(settings, settings.text(setting::Mail::User)).signOut();
}

bool ProviderSignIn::isSignedIn(const SettingsView& settings) {
    // Without a client ID this throws ESignInError, by way of keeper, and does not return false.
    return keeper(settings, settings.text(setting::Mail::User)).isSignedIn();
}

}  // namespace qc::signin
