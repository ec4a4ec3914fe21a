#pragma once
// The tokens of one sign-in: the refresh token in the desktop keyring, keyed
// by provider, client and user; the access token in memory only, refreshed
// before it expires. A login asks it for a token before each session and for
// a fresh one when the server refused the last. Safe to call from the mail
// worker's thread: each request waits in an event loop of its caller.
#include <QDateTime>
#include <QString>
#include <functional>
#include <mutex>
#include <string>

#include "common/credentials.h"
#include "signin/token_endpoint.h"

namespace qc::signin {

class TokenKeeper {
public:
    // provider names the provider in the keyring's key (Mail.Provider, or
    // the token endpoint's host for Other).
    TokenKeeper(PasswordStore& keyring, QUrl tokenUrl, Client client, std::string user, std::string provider);

    // A sign-in succeeded: its refresh token goes to the keyring (false when
    // the keyring cannot be reached; the tokens then last for this run).
    bool signedIn(const Tokens& tokens);
    bool isSignedIn();
    // An access token that lasts two minutes more at least, refreshed when
    // needed. ESignInNeeded without a refresh token or when the provider
    // refuses it (which is then forgotten), ESignInError on other failures.
    std::string accessToken();
    // A new access token, whatever the one held says of itself.
    std::string refreshedAccessToken();
    // Forgets both and removes the refresh token from the keyring.
    void signOut();

    // What a login takes: the token, fresh when asked after a refusal.
    std::function<std::string(bool fresh)> tokenSource() {
        return [this](bool fresh) { return fresh ? refreshedAccessToken() : accessToken(); };
    }

    // The keyring entry's server part: "oauth2 <provider> <client>".
    std::string keyringServer() const;

private:
    std::string refreshLocked();
    // The refresh token goes to the keyring, else it is held for this run;
    // false when the keyring could not take it.
    bool keepRefresh(const QString& refresh);

    PasswordStore& keyring_;
    QUrl tokenUrl_;
    Client client_;
    std::string user_;
    std::string provider_;
    std::mutex mutex_;
    QString access_;
    QDateTime expires_;
    QString refresh_;  // this run's, when the keyring could not take it
};

}  // namespace qc::signin
