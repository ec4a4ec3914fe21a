#pragma once
// Proof Key for Code Exchange (RFC 7636), always with S256: the verifier
// stays in the program, the provider sees only its hash until the code is
// exchanged, so a code caught on its way back is of no use to another.
#include <QByteArray>

namespace qc::signin {

// base64url without padding, the form of the verifier, the challenge and the state.
QByteArray base64Url(const QByteArray& data);
// Random bytes from the system's source, as base64url.
QByteArray randomToken(int bytes);

struct Pkce {
    QByteArray verifier;   // 43 characters of 32 random bytes
    QByteArray challenge;  // base64url(SHA-256(verifier))
};

Pkce makePkce();
QByteArray pkceChallenge(const QByteArray& verifier);

}  // namespace qc::signin
