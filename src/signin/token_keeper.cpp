/*
 * Holds one sign-in's tokens under a mutex and renews the access token on demand. signedIn stores
 * what a sign-in gave; accessToken returns the held token while it lasts, and otherwise, like
 * refreshedAccessToken, goes through refreshLocked to the token endpoint.
 */
#include "signin/token_keeper.h"

#include "signin/sign_in_error.h"

namespace qc::signin {
namespace {

constexpr int kMarginSeconds = 120;

}  // namespace

TokenKeeper::TokenKeeper(PasswordStore& keyring, QUrl tokenUrl, Client client, std::string user,
                         std::string provider)
    : keyring_(keyring),
      tokenUrl_(std::move(tokenUrl)),
      client_(std::move(client)),
      user_(std::move(user)),
      provider_(std::move(provider)) {}

std::string TokenKeeper::keyringServer() const {
    return "oauth2 " + provider_ + " " + client_.id.toStdString();
}

bool TokenKeeper::signedIn(const Tokens& tokens) {
    const std::lock_guard lock(mutex_);
    access_ = tokens.accessToken;
    expires_ = tokens.expires;
    return tokens.refreshToken.isEmpty() || keepRefresh(tokens.refreshToken);
}

bool TokenKeeper::keepRefresh(const QString& refresh) {
    const bool kept = keyring_.write(user_, keyringServer(), refresh.toStdString());
    // Memory holds the refresh token only while the keyring lacks it; refreshLocked looks here
    // first, so an older keyring entry cannot win.
    refresh_ = kept ? QString() : refresh;
    return kept;
}

bool TokenKeeper::isSignedIn() {
    const std::lock_guard lock(mutex_);
    return !refresh_.isEmpty() || keyring_.read(user_, keyringServer()).has_value();
}

// The caller holds mutex_, which is not recursive, so nothing here may call a method that locks
// it.
std::string TokenKeeper::refreshLocked() {
    QString refresh = refresh_;
    if (refresh.isEmpty())
        if (const std::optional<std::string> stored = keyring_.read(user_, keyringServer()))
            refresh = QString::fromStdString(*stored);
    if (refresh.isEmpty())
        throw ESignInNeeded("Sign in with the provider first: Quillcast holds no sign-in of " +
                            QString::fromStdString(user_));
    try {
        const Tokens tokens = TokenEndpoint(tokenUrl_, client_).refresh(refresh);
        access_ = tokens.accessToken;
        expires_ = tokens.expires;
        // A provider that rotates refresh tokens gives a new one each time.
        if (!tokens.refreshToken.isEmpty() && tokens.refreshToken != refresh)
            keepRefresh(tokens.refreshToken);
    } catch (const ESignInNeeded&) {
        // Only a refusal of the refresh token ends the sign-in; after another ESignInError that
        // token stays and a later call can try again.
        access_.clear();
        refresh_.clear();
        keyring_.remove(user_, keyringServer());
        throw;
    }
    return access_.toStdString();
}

std::string TokenKeeper::accessToken() {
    const std::lock_guard lock(mutex_);
    // With 121 seconds left the held token is returned, with 120 it is renewed.
    if (!access_.isEmpty() && QDateTime::currentDateTimeUtc().secsTo(expires_) > kMarginSeconds)
        return access_.toStdString();
    return refreshLocked();
}

std::string TokenKeeper::refreshedAccessToken() {
    const std::lock_guard lock(mutex_);
    // Cleared first, so that if the refresh fails the next accessToken does not hand out the old
    // token.
    access_.clear();
    return refreshLocked();
}

void TokenKeeper::signOut() {
    const std::lock_guard lock(mutex_);
    access_.clear();
    refresh_.clear();
    keyring_.remove(user_, keyringServer());
}

}  // namespace qc::signin
