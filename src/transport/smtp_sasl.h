#pragma once
// The mechanisms of the login (SASL, RFC 4954): PLAIN and LOGIN with a
// password, XOAUTH2 (Google's and Microsoft's) and OAUTHBEARER (RFC 7628)
// with an access token of the sign-in with the provider. A mechanism only
// writes its messages; the session chooses it from the server's AUTH list,
// plays it, and asks its LoginCredentials for the secret.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qc::transport {

// Where a login's secret comes from. In the middle of the dialogue the
// session asks nothing but this; it may ask the person (a password, a
// sign-in) on its own.
class LoginCredentials {
public:
    virtual ~LoginCredentials() = default;
    // Whether the login signs in with a token in place of a password.
    virtual bool givesToken() const = 0;
    virtual std::string password() = 0;
    // fresh: the server refused the last token given.
    virtual std::string token(bool fresh) = 0;
    // How a login that sent a password ended: taken, or the password refused
    // (with the server's reply). Not told of a login that failed otherwise.
    virtual void passwordLoginEnded(bool taken, const std::string& reply) = 0;
};

// What a mechanism's messages are made of.
struct SaslLogin {
    std::string_view user;
    std::string_view secret;  // the password or the token
    std::string_view host;
    std::uint16_t port = 0;
};

class SaslMechanism {
public:
    virtual ~SaslMechanism() = default;
    virtual std::string_view name() const = 0;
    virtual bool takesToken() const = 0;
    // Whether the first message goes with the AUTH command, or waits for the
    // server's first challenge.
    virtual bool initialResponse() const { return true; }
    // The client's messages as they go on the wire (base64), in order; each
    // after the one before was answered with 334.
    virtual std::vector<std::string> messages(const SaslLogin& login) const = 0;
    // How the client ends a failure challenge (a 334 after its last message),
    // as it goes on the wire; none when the mechanism knows no such challenge.
    virtual std::optional<std::string> failureEnd() const { return std::nullopt; }
};

// The mechanism to log in with from the server's AUTH list (letter case
// aside): for a password PLAIN, else LOGIN; for a token OAUTHBEARER, else
// XOAUTH2. Null when the list holds none of them.
const SaslMechanism* chooseMechanism(const std::vector<std::string>& offered, bool token);

}  // namespace qc::transport
