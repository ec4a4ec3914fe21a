// The steps of an SMTP session before its first mail: the greeting, EHLO,
// TLS (from the first byte or by STARTTLS, RFC 3207) and the login (RFC 4954).
#include <algorithm>
#include <cctype>
#include <utility>

#include "transport/smtp.h"
#include "transport/tls_channel.h"

namespace qc::transport {
namespace {

constexpr std::uint16_t kSubmissionsPort = 465;

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Base64 on one line, as a login's answers go.
std::string base64Line(std::string_view data) {
    std::string line;
    for (const std::string& piece : encode_base64(data)) line += piece;
    return line;
}

bool offers(const std::vector<std::string>& mechanisms, const std::string& wanted) {
    return std::any_of(mechanisms.begin(), mechanisms.end(),
                       [&](const std::string& m) { return upper(m) == wanted; });
}

}  // namespace

bool plain_login_allowed(const NetAddress& address) {
    return address.isLoopback();
}

bool T_SMTP::implicitTls() const {
    return Security == secImplicitTls || (Security == secAutomatic && effectivePort() == kSubmissionsPort);
}

void T_SMTP::connectAhead() {
    if (KeepSession) return;
    endSession();
    connectedAhead_ = true;
    try {
        Connect();
    } catch (...) {
        connectFailure_ = std::current_exception();
    }
}

void T_SMTP::openSession() {
    loggedIn_ = false;
    Extensions.clear();
    if (!std::exchange(connectedAhead_, false))
        Connect();
    else if (connectFailure_)
        std::rethrow_exception(std::exchange(connectFailure_, nullptr));
    if (implicitTls()) startTls();
    ReadReply();
    // A server that refuses the session in its greeting waits for QUIT alone
    // (RFC 5321 3.1); its reason is the error.
    if (ReplyCode >= 400) {
        const EProtocolError refused = protocolError("");
        quit();
        throw refused;
    }
    greet();
    if (!encrypted() && Security != secNone) {
        const bool offered = hasExtension("STARTTLS");
        if (Security == secStartTls && !offered)
            throw ETlsError("The server " + serverName() + " does not offer STARTTLS");
        if (offered) {
            WriteCommand("STARTTLS");
            ReadReply();
            if (ReplyCode != 220) raiseProtocolError("STARTTLS");
            startTls();
            // Nothing the server said before the handshake counts any more:
            // greet forgets the extensions and asks anew.
            greet();
        }
    }
    if (!User.empty()) login();
}

void T_SMTP::login() {
    // Checked before anything of the login is sent.
    if (!encrypted() && !plain_login_allowed(Address()))
        throw ETcpIpError("The connection to " + serverName() +
                          " is not encrypted: the password is not sent over it");
    if (!hasExtension("AUTH")) throw ETcpIpError("The server " + serverName() + " does not offer a login");
    const std::vector<std::string> mechanisms = extensionParameters("AUTH");
    const bool plain = offers(mechanisms, "PLAIN");
    if (!plain && !offers(mechanisms, "LOGIN")) {
        std::string named;
        for (const std::string& m : mechanisms) named += (named.empty() ? "" : " ") + m;
        throw ETcpIpError("The server " + serverName() + " offers no login method that Quillcast knows (" +
                          named + ")");
    }
    const std::string password = OnPassword ? OnPassword() : std::string();
    if (plain) {
        std::string credentials;
        credentials.append(1, '\0').append(User).append(1, '\0').append(password);
        loginStep("AUTH PLAIN " + base64Line(credentials), "AUTH PLAIN ****", 235);
    } else {
        loginStep("AUTH LOGIN", "AUTH LOGIN", 334);
        loginStep(base64Line(User), "****", 334);
        loginStep(base64Line(password), "****", 235);
    }
    loggedIn_ = true;
}

void T_SMTP::loginStep(const std::string& line, const std::string& shown, int expected) {
    writeSecret(line, shown);
    ReadReply();
    if (ReplyCode == expected) return;
    throw EProtocolError("Login refused by the server: " + std::to_string(ReplyCode) + " " + ReplyText,
                         static_cast<std::int16_t>(ReplyCode), "SMTP");
}

}  // namespace qc::transport
