// The login with a token. A refused token is answered as each mechanism
// asks: the server sends a failure challenge (334 with a base64 JSON status),
// the client ends the exchange (an empty line for XOAUTH2, a lone \x01 for
// OAUTHBEARER) and the server closes it with 535. A token may have expired
// or been revoked meanwhile: the login asks once for a fresh one and tries
// again; a second refusal is the error with the server's text.
#include <string>

#include "transport/smtp.h"

namespace qc::transport {
namespace {

// Microsoft's refusal when the organisation allows no authenticated SMTP:
// a fresh token changes nothing there.
bool tenantRefusesSmtp(const std::string& text) {
    return text.find("5.7.139") != std::string::npos &&
           text.find("SmtpClientAuthentication is disabled") != std::string::npos;
}

}  // namespace

void T_SMTP::loginWithToken(const SaslMechanism& mechanism, LoginCredentials& credentials) {
    for (bool fresh = false;; fresh = true) {
        if (authenticate(mechanism, credentials.token(fresh))) return;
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
}

}  // namespace qc::transport
