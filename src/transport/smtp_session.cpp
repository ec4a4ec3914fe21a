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

// A 535 that refuses the way of logging in, not the password: Microsoft's
// servers say so with 5.7.139 when an account's basic authentication is off.
bool loginSwitchedOff(const std::string& text) {
    const std::string upperText = upper(text);
    return upperText.find("5.7.139") != std::string::npos ||
           upperText.find("BASIC AUTHENTICATION IS DISABLED") != std::string::npos;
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
    setState(SmtpState::Connected);
    // Automatic without a login takes any certificate for encryption only, as
    // mail servers do between themselves: such a session carries nothing
    // secret, and is no worse than the plain one it replaces.
    const bool verifiedOnly = Security != secAutomatic || !User.empty();
    if (implicitTls()) startTls(verifiedOnly);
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
            startTls(verifiedOnly);
            // Nothing the server said before the handshake counts any more:
            // greet forgets the extensions and asks anew.
            greet();
        }
    }
    if (encrypted() && certificateStatus() == CertificateStatus::NotVerified && OnCertificateNotVerified)
        OnCertificateNotVerified();
    if (!User.empty()) login();
}

void T_SMTP::login() {
    // Checked before anything of the login is sent.
    if (!encrypted() && !plain_login_allowed(Address()))
        throw ETcpIpError("The connection to " + serverName() +
                          " is not encrypted: the password is not sent over it");
    if (encrypted() && certificateStatus() == CertificateStatus::NotVerified)
        throw ETcpIpError("The certificate of " + hostPart() +
                          " was not verified: the password is not sent over it");
    if (!hasExtension("AUTH")) throw ETcpIpError("The server " + serverName() + " does not offer a login");
    const std::vector<std::string> mechanisms = extensionParameters("AUTH");
    if (TokenLogin) return loginWithToken(mechanisms);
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
    setState(SmtpState::Authenticated);
    if (OnLoginEnd) OnLoginEnd(true, {});
}

void T_SMTP::loginStep(const std::string& line, const std::string& shown, int expected) {
    writeSecret(line, shown);
    ReadReply();
    if (ReplyCode == expected) return;
    const std::string reply = std::to_string(ReplyCode) + " " + ReplyText;
    const auto code = static_cast<std::int16_t>(ReplyCode);
    if (ReplyCode == 535 && loginSwitchedOff(ReplyText))
        throw ELoginRefused("The server " + serverName() + " takes no password for this account (" + reply +
                                "): its provider has switched logins by password off, and the account's "
                                "settings (or its administrator) can switch them on again",
                            code, false, reply);
    const bool wrongPassword = ReplyCode == 535;
    if (wrongPassword && OnLoginEnd) OnLoginEnd(false, reply);
    throw ELoginRefused("Login refused by the server: " + reply, code, wrongPassword, reply);
}

}  // namespace qc::transport
