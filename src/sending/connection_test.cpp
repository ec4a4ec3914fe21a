#include "sending/connection_test.h"

#include "sending/compose.h"

namespace qc::sending {

void passwordFrom(transport::T_SMTP& smtp, Credentials* credentials) {
    smtp.OnPassword = [&smtp, credentials] {
        return credentials ? credentials->forLogin(smtp.User, smtp.Hostname) : std::string();
    };
    if (credentials && credentials->token)
        smtp.OnToken = [&smtp, credentials](bool fresh) { return credentials->token(smtp.User, fresh); };
}

std::string testConnection(const SettingsView& settings, Credentials* credentials) {
    transport::T_SMTP smtp;
    applyServerSettings(smtp, settings);
    passwordFrom(smtp, credentials);
    smtp.openSession();
    const std::string version = smtp.tlsVersion();
    smtp.quit();
    const std::string protection = version.empty() ? "not encrypted" : version;
    const std::string login = !smtp.loggedIn()  ? "no login"
                              : smtp.TokenLogin ? "signed in as " + smtp.User + " (OAuth2)"
                                                : "logged in as " + smtp.User;
    return "Connection to " + smtp.serverName() + " works: " + protection + ", " + login + ".";
}

}  // namespace qc::sending
