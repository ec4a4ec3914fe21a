#include "sending/connection_test.h"

#include "sending/compose.h"
#include "sending/connection_trust.h"

namespace qc::sending {

void passwordFrom(transport::T_SMTP& smtp, Credentials* credentials) {
    smtp.OnPassword = [&smtp, credentials] {
        return credentials ? credentials->forLogin(smtp.User, smtp.Hostname) : std::string();
    };
    smtp.OnLoginEnd = [&smtp, credentials](bool taken, const std::string& reply) {
        if (!credentials) return;
        if (taken)
            credentials->loginTaken(smtp.User, smtp.Hostname);
        else
            credentials->loginRefused(smtp.User, smtp.Hostname, reply);
    };
}

std::string testConnection(const SettingsView& settings, Credentials* credentials) {
    transport::T_SMTP smtp;
    applyServerSettings(smtp, settings);
    passwordFrom(smtp, credentials);
    smtp.openSession();
    const std::string protection = protectionText(smtp);
    smtp.quit();
    const std::string login = smtp.loggedIn() ? "logged in as " + smtp.User : "no login";
    return "Connection to " + smtp.serverName() + " works: " + protection + ", " + login + ".";
}

}  // namespace qc::sending
