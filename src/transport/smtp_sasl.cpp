// The messages of each login mechanism, and the choice among them.
#include "transport/smtp_sasl.h"

#include <algorithm>

#include "transport/ip_misc.h"

namespace qc::transport {
namespace {

// "," and "=" in the user go as "=2C" and "=3D" (RFC 5801).
std::string saslName(std::string_view user) {
    std::string escaped;
    for (const char c : user) escaped += c == ',' ? "=2C" : c == '=' ? "=3D" : std::string(1, c);
    return escaped;
}

class Plain final : public SaslMechanism {
public:
    std::string_view name() const override { return "PLAIN"; }
    bool takesToken() const override { return false; }
    std::vector<std::string> messages(const SaslLogin& login) const override {
        std::string message;
        message.append(1, '\0').append(login.user).append(1, '\0').append(login.secret);
        return {base64Text(message)};
    }
};

class Login final : public SaslMechanism {
public:
    std::string_view name() const override { return "LOGIN"; }
    bool takesToken() const override { return false; }
    bool initialResponse() const override { return false; }
    std::vector<std::string> messages(const SaslLogin& login) const override {
        return {base64Text(login.user), base64Text(login.secret)};
    }
};

// Between the parts of a token message, and twice at its end.
constexpr char kSeparator = '\x01';

// How both token messages end: the token and the end of the list.
std::string bearer(std::string_view token) {
    return "auth=Bearer " + std::string(token) + kSeparator + kSeparator;
}

// "user=U\x01auth=Bearer T\x01\x01"; a refusal comes as a challenge that an
// empty line ends.
class XOAuth2 final : public SaslMechanism {
public:
    std::string_view name() const override { return "XOAUTH2"; }
    bool takesToken() const override { return true; }
    std::vector<std::string> messages(const SaslLogin& login) const override {
        return {base64Text("user=" + std::string(login.user) + kSeparator + bearer(login.secret))};
    }
    std::optional<std::string> failureEnd() const override { return std::string(); }
};

// "n,a=U,\x01host=H\x01port=P\x01auth=Bearer T\x01\x01"; a refusal comes as a
// challenge that a lone \x01 ends.
class OAuthBearer final : public SaslMechanism {
public:
    std::string_view name() const override { return "OAUTHBEARER"; }
    bool takesToken() const override { return true; }
    std::vector<std::string> messages(const SaslLogin& login) const override {
        return {base64Text("n,a=" + saslName(login.user) + "," + kSeparator +
                           "host=" + std::string(login.host) + kSeparator +
                           "port=" + std::to_string(login.port) + kSeparator + bearer(login.secret))};
    }
    std::optional<std::string> failureEnd() const override { return base64Text(std::string(1, kSeparator)); }
};

bool sameName(const std::string& offered, std::string_view name) {
    return asciiUpper(offered) == name;
}

}  // namespace

const SaslMechanism* chooseMechanism(const std::vector<std::string>& offered, bool token) {
    static const Plain plain;
    static const Login login;
    static const XOAuth2 xoauth2;
    static const OAuthBearer oauthBearer;
    // In the order of preference.
    static const SaslMechanism* const known[] = {&oauthBearer, &xoauth2, &plain, &login};
    for (const SaslMechanism* mechanism : known) {
        if (mechanism->takesToken() != token) continue;
        if (std::any_of(offered.begin(), offered.end(),
                        [&](const std::string& m) { return sameName(m, mechanism->name()); }))
            return mechanism;
    }
    return nullptr;
}

}  // namespace qc::transport
