// The login with a token. A refused token is answered as each mechanism
// asks: the server sends a failure challenge (334 with a base64 JSON status),
// the client ends the exchange (an empty line for XOAUTH2, a lone \x01 for
// OAUTHBEARER) and the server closes it with 535. A token may have expired
// or been revoked meanwhile: the login asks once for a fresh one and tries
// again; a second refusal is the error with the server's text.
#include "transport/smtp_token_login.h"

#include <algorithm>
#include <cctype>

#include "transport/smtp.h"

namespace qc::transport {
namespace {

bool sameMechanism(const std::string& offered, std::string_view name) {
    return std::equal(offered.begin(), offered.end(), name.begin(), name.end(),
                      [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

std::string base64Of(std::string_view data) {
    std::string line;
    for (const std::string& piece : encode_base64(data)) line += piece;
    return line;
}

std::string saslName(std::string_view user) {
    std::string escaped;
    for (const char c : user) escaped += c == ',' ? "=2C" : c == '=' ? "=3D" : std::string(1, c);
    return escaped;
}

// Microsoft's refusal when the organisation allows no authenticated SMTP:
// a fresh token changes nothing there.
bool tenantRefusesSmtp(const std::string& text) {
    return text.find("5.7.139") != std::string::npos &&
           text.find("SmtpClientAuthentication is disabled") != std::string::npos;
}

}  // namespace

TokenMechanism chooseTokenMechanism(const std::vector<std::string>& offered) {
    const auto has = [&](std::string_view name) {
        return std::any_of(offered.begin(), offered.end(),
                           [&](const std::string& m) { return sameMechanism(m, name); });
    };
    if (has("OAUTHBEARER")) return TokenMechanism::OAuthBearer;
    if (has("XOAUTH2")) return TokenMechanism::XOAuth2;
    return TokenMechanism::None;
}

std::string xoauth2Response(std::string_view user, std::string_view token) {
    std::string response = "user=";
    response.append(user)
        .append(
            "\x01"
            "auth=Bearer ")
        .append(token)
        .append("\x01\x01");
    return response;
}

std::string oauthBearerResponse(std::string_view user, std::string_view host, std::uint16_t port,
                                std::string_view token) {
    std::string response = "n,a=" + saslName(user) +
                           ",\x01"
                           "host=";
    response.append(host)
        .append(
            "\x01"
            "port=")
        .append(std::to_string(port))
        .append(
            "\x01"
            "auth=Bearer ");
    response.append(token).append("\x01\x01");
    return response;
}

void T_SMTP::loginWithToken(const std::vector<std::string>& offered) {
    const TokenMechanism mechanism = chooseTokenMechanism(offered);
    if (mechanism == TokenMechanism::None) {
        std::string named;
        for (const std::string& m : offered) named += (named.empty() ? "" : " ") + m;
        throw ETcpIpError("The server " + serverName() + " offers no login with the provider's sign-in (" +
                          named + ")");
    }
    if (!OnToken) throw ETcpIpError("Quillcast cannot sign in with the provider here");
    const bool bearer = mechanism == TokenMechanism::OAuthBearer;
    const std::string name = bearer ? "OAUTHBEARER" : "XOAUTH2";
    for (bool fresh = false;; fresh = true) {
        const std::string token = OnToken(fresh);
        const std::string response = bearer ? oauthBearerResponse(User, hostPart(), effectivePort(), token)
                                            : xoauth2Response(User, token);
        writeSecret("AUTH " + name + " " + base64Of(response), "AUTH " + name + " ****");
        ReadReply();
        if (ReplyCode == 235) break;
        if (ReplyCode == 334) {
            WriteCommand(bearer ? base64Of("\x01") : std::string());
            ReadReply();
        }
        const std::string refusal = std::to_string(ReplyCode) + " " + ReplyText;
        if (tenantRefusesSmtp(ReplyText))
            throw EProtocolError("Login refused by the server: " + refusal +
                                     ". The organisation's administrator must allow authenticated SMTP "
                                     "(SMTP AUTH) for the mailbox " +
                                     User,
                                 static_cast<std::int16_t>(ReplyCode), "SMTP");
        if (ReplyCode != 535 || fresh)
            throw EProtocolError("Login refused by the server: " + refusal,
                                 static_cast<std::int16_t>(ReplyCode), "SMTP");
    }
    loggedIn_ = true;
    setState(SmtpState::Authenticated);
}

}  // namespace qc::transport
