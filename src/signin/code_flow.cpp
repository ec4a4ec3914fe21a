/*
 * Runs a browser sign-in as one blocking call: run makes the verifier and the state, starts the
 * listener and hands out the address that authorizationUrl builds. A local event loop then waits
 * for a code, a refusal, a cancel or the time limit. Only a code leads on to the token endpoint;
 * the other outcomes leave a text in failure that becomes the exception.
 */
#include "signin/code_flow.h"

#include <QEventLoop>
#include <QTimer>
#include <optional>

#include "signin/loopback_redirect.h"
#include "signin/pkce.h"
#include "signin/sign_in_error.h"

namespace qc::signin {

QUrl authorizationUrl(const CodeFlowSettings& settings, const QString& redirectUri, const QByteArray& state,
                      const QByteArray& challenge) {
    QUrl url(settings.endpoints.authUrl);
    requireHttps(url, "sign-in");
    // Starts from the query the configured address already has, so its own parameters are kept.
    QUrlQuery query(url);
    query.addQueryItem("response_type", "code");
    query.addQueryItem("client_id", settings.client.id);
    query.addQueryItem("redirect_uri", redirectUri);
    query.addQueryItem("scope", settings.endpoints.scope);
    query.addQueryItem("state", QString::fromLatin1(state));
    query.addQueryItem("code_challenge", QString::fromLatin1(challenge));
    query.addQueryItem("code_challenge_method", "S256");
    if (!settings.loginHint.isEmpty()) query.addQueryItem("login_hint", settings.loginHint);
    for (const auto& [key, value] : QUrlQuery(settings.extraAuthParameters).queryItems(QUrl::FullyDecoded))
        query.addQueryItem(key, value);
    url.setQuery(QString::fromLatin1(formEncoded(query)), QUrl::StrictMode);
    return url;
}

Tokens CodeFlow::run(const std::function<void(const QUrl&)>& openBrowser) {
    const QUrl tokenUrl(settings_.endpoints.tokenUrl);
    requireHttps(tokenUrl, "token endpoint");
    const Pkce pkce = makePkce();
    const QByteArray state = randomToken(16);
    // Must listen before the address is built, since an ephemeral port, and so the redirect URI,
    // is known only then.
    LoopbackRedirect redirect(settings_.redirectHost, state, settings_.port);
    const QUrl address = authorizationUrl(settings_, redirect.redirectUri(), state, pkce.challenge);

    QEventLoop wait;
    std::optional<QString> code;
    QString failure;
    connect(&redirect, &LoopbackRedirect::redirected, &wait, [&](const QString& given) {
        code = given;
        wait.quit();
    });
    connect(&redirect, &LoopbackRedirect::refused, &wait, [&](const QString& why) {
        failure = why;
        wait.quit();
    });
    // With wait as the context, a cancel emitted in another thread is queued to the thread of run,
    // so failure is written there.
    connect(this, &CodeFlow::cancelled, &wait, [&] {
        failure = "Signing in was cancelled";
        wait.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &wait, [&] {
        failure = "No answer came from the sign-in within five minutes";
        wait.quit();
    });
    limit.start(giveUpAfter);
    openBrowser(address);
    wait.exec();
    if (!code) throw ESignInError(failure);

    try {
        // The redirect URI must be the same text as in the authorization request. The browser is
        // left waiting until the exchange ends, so that its page tells the real result.
        Tokens tokens = TokenEndpoint(tokenUrl, settings_.client)
                            .exchangeCode(*code, pkce.verifier, redirect.redirectUri());
        redirect.answer(true);
        return tokens;
    } catch (...) {
        redirect.answer(false);
        throw;
    }
}

void CodeFlow::cancel() {
    emit cancelled();
}

}  // namespace qc::signin
