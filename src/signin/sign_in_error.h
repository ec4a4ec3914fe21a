#pragma once
// A sign-in that failed. The text names the provider's error and its
// description when it gave them; it never holds a code or a token.
#include <QString>
#include <stdexcept>
#include <string>

namespace qc::signin {

class ESignInError : public std::runtime_error {
public:
    explicit ESignInError(const QString& message, QString error = {})
        : std::runtime_error(message.toStdString()), Error(std::move(error)) {}
    // The provider's error code ("invalid_grant"), empty when it gave none.
    QString Error;
};

// No usable refresh token: never signed in, signed out, or the provider
// refused the one kept (revoked, expired). The person signs in again.
class ESignInNeeded : public ESignInError {
public:
    using ESignInError::ESignInError;
};

}  // namespace qc::signin
