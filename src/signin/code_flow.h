#pragma once
// Signing in with the authorization code (RFC 6749 section 4.1), PKCE S256
// and the loopback redirect: the browser opens the provider's page, the
// provider sends it back to this machine with a code, and the code and the
// verifier buy the tokens. It gives up after five minutes or on cancel.
#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>

#include "signin/provider_presets.h"
#include "signin/token_endpoint.h"

namespace qc::signin {

struct CodeFlowSettings {
    Endpoints endpoints;
    Client client;
    QString redirectHost = "127.0.0.1";
    QString extraAuthParameters;
    QString loginHint;  // the mail user, so the provider proposes that account
    quint16 port = 0;   // 0: an ephemeral one
};

class CodeFlow : public QObject {
    Q_OBJECT
public:
    explicit CodeFlow(CodeFlowSettings settings) : settings_(std::move(settings)) {}

    // Listens, hands the provider's address to openBrowser (which opens it
    // and shows it to copy), waits for the answer and exchanges its code.
    // Failures, cancel and the end of the wait are ESignInError.
    Tokens run(const std::function<void(const QUrl&)>& openBrowser);
    // From the window's thread, while run waits.
    void cancel();

    std::chrono::milliseconds giveUpAfter = std::chrono::minutes(5);

signals:
    void cancelled();

private:
    CodeFlowSettings settings_;
};

// The provider's authorization address of a sign-in.
QUrl authorizationUrl(const CodeFlowSettings& settings, const QString& redirectUri, const QByteArray& state,
                      const QByteArray& challenge);

}  // namespace qc::signin
