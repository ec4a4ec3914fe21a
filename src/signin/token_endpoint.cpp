/*
 * Builds the form for each kind of grant and turns the answer into tokens. Every request goes
 * through post, which adds the client's identity and hands the form to postForm. exchangeCode and
 * refresh pass the answer on to tokensOf, which throws unless it holds a usable token; pollDevice
 * returns it unjudged.
 */
#include "signin/token_endpoint.h"

#include "signin/sign_in_error.h"

namespace qc::signin {

JsonReply TokenEndpoint::post(QUrlQuery form) const {
    form.addQueryItem("client_id", client_.id);
    if (!client_.secret.isEmpty()) form.addQueryItem("client_secret", client_.secret);
    return postForm(url_, form, "token endpoint");
}

Tokens TokenEndpoint::tokensOf(const JsonReply& reply) {
    const QString access = reply.body.value("access_token").toString();
    // A 200 without an access token is refused too; with no error field in the body its text ends
    // in "HTTP 200".
    if (reply.status != 200 || access.isEmpty()) throw refusedSignIn(reply);
    const QString type = reply.body.value("token_type").toString();
    if (type.compare("Bearer", Qt::CaseInsensitive) != 0)
        throw ESignInError("The provider gave a token of the unknown type \"" + type + "\"");
    // Without expires_in the token is taken for an hour, the usual life.
    const int seconds = reply.body.value("expires_in").toVariant().toInt();
    // The life counts from the moment the answer is read; a zero, negative or unreadable
    // expires_in also gives 3600.
    return {access, reply.body.value("refresh_token").toString(),
            QDateTime::currentDateTimeUtc().addSecs(seconds > 0 ? seconds : 3600)};
}

Tokens TokenEndpoint::exchangeCode(const QString& code, const QByteArray& verifier,
                                   const QString& redirectUri) const {
    QUrlQuery form;
    form.addQueryItem("grant_type", "authorization_code");
    form.addQueryItem("code", code);
    form.addQueryItem("redirect_uri", redirectUri);
    form.addQueryItem("code_verifier", QString::fromLatin1(verifier));
    return tokensOf(post(form));
}

Tokens TokenEndpoint::refresh(const QString& refreshToken) const {
    QUrlQuery form;
    form.addQueryItem("grant_type", "refresh_token");
    form.addQueryItem("refresh_token", refreshToken);
    const JsonReply reply = post(form);
    // This must come before tokensOf, which would throw a plain ESignInError: TokenKeeper forgets
    // the refresh token only on ESignInNeeded.
    if (reply.body.value("error").toString() == "invalid_grant")
        throw ESignInNeeded(
            "The provider no longer accepts this sign-in (" + providerError(reply) + "): sign in again",
            "invalid_grant");
    return tokensOf(reply);
}

JsonReply TokenEndpoint::pollDevice(const QString& deviceCode) const {
    QUrlQuery form;
    form.addQueryItem("grant_type", "urn:ietf:params:oauth:grant-type:device_code");
    form.addQueryItem("device_code", deviceCode);
    return post(form);
}

}  // namespace qc::signin
