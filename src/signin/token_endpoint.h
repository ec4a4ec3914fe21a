#pragma once
// The provider's token endpoint (RFC 6749 section 4.1.3 and 6, RFC 8628
// section 3.4): a code, a device code or a refresh token in, tokens out.
#include <QDateTime>
#include <QString>
#include <QUrl>

#include "signin/verified_https.h"

namespace qc::signin {

struct Client {
    QString id;
    QString secret;  // for providers whose desktop clients have one; not a secret there
};

struct Tokens {
    QString accessToken;
    QString refreshToken;  // empty when the provider keeps the one it gave before
    QDateTime expires;     // UTC
};

class TokenEndpoint {
public:
    TokenEndpoint(QUrl url, Client client) : url_(std::move(url)), client_(std::move(client)) {}

    Tokens exchangeCode(const QString& code, const QByteArray& verifier, const QString& redirectUri) const;
    // A refusal of the refresh token (invalid_grant) is ESignInNeeded.
    Tokens refresh(const QString& refreshToken) const;
    // The raw answer to a device code poll, for the device flow to read.
    JsonReply pollDevice(const QString& deviceCode) const;
    // Tokens of a successful answer; a refusal is ESignInError with the provider's texts.
    static Tokens tokensOf(const JsonReply& reply);

private:
    JsonReply post(QUrlQuery form) const;
    QUrl url_;
    Client client_;
};

}  // namespace qc::signin
