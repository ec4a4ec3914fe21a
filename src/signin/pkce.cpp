/*
 * Makes the random values of a sign-in, the verifier with its challenge and the state, all as
 * base64url text.
 */
#include "signin/pkce.h"

#include <QCryptographicHash>
#include <QList>
#include <QRandomGenerator>

namespace qc::signin {

QByteArray base64Url(const QByteArray& data) {
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray randomToken(int bytes) {
    // Rounds up to whole 32-bit words: 5 bytes take 2 words, of which the first 5 bytes are used.
    QList<quint32> words((bytes + 3) / 4);
    QRandomGenerator::system()->generate(words.begin(), words.end());
    return base64Url(QByteArray(reinterpret_cast<const char*>(words.constData()), bytes));
}

QByteArray pkceChallenge(const QByteArray& verifier) {
    // The hash is taken over the verifier's base64url text, not over the random bytes behind it.
    return base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));
}

Pkce makePkce() {
    Pkce pkce{randomToken(32), {}};
    pkce.challenge = pkceChallenge(pkce.verifier);
    return pkce;
}

}  // namespace qc::signin
