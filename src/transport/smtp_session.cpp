// The steps of an SMTP session before its first mail: the greeting, EHLO,
// TLS (from the first byte or by STARTTLS, RFC 3207) and the login (RFC 4954).
#include <algorithm>
#include <utility>

#include "transport/ip_misc.h"
#include "transport/smtp.h"
#include "transport/tls_channel.h"

namespace qc::transport {
namespace {

constexpr std::uint16_t kSubmissionsPort = 465;

// A 535 that refuses the way of logging in, not the password: Microsoft's
// servers say so with 5.7.139 when an account's basic authentication is off.
bool loginSwitchedOff(const std::string& text) {
    const std::string upperText = asciiUpper(text);
    return upperText.find("5.7.139") != std::string::npos ||
           upperText.find("BASIC AUTHENTICATION IS DISABLED") != std::string::npos;
}

// The login's secrets as the session's callbacks give them.
class CallbackCredentials final : public LoginCredentials {
public:
    explicit CallbackCredentials(const T_SMTP& smtp) : smtp_(smtp) {}
    bool givesToken() const override { return smtp_.TokenLogin; }
    std::string password() override { return smtp_.OnPassword ? smtp_.OnPassword() : std::string(); }
    std::string token(bool fresh) override {
        if (!smtp_.OnToken) throw ETcpIpError("Quillcast cannot sign in with the provider here");
        return smtp_.OnToken(fresh);
    }
    void passwordLoginEnded(bool taken, const std::string& reply) override {
        if (smtp_.OnLoginEnd) smtp_.OnLoginEnd(taken, reply);
    }

private:
    const T_SMTP& smtp_;
};

}  // namespace

bool plainLoginAllowed(const NetAddress& address) {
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
    if (!encrypted() && !plainLoginAllowed(Address()))
        throw ETcpIpError("The connection to " + serverName() +
                          " is not encrypted: the password is not sent over it");
    if (encrypted() && certificateStatus() == CertificateStatus::NotVerified)
        throw ETcpIpError("The certificate of " + hostPart() +
                          " was not verified: the password is not sent over it");
    if (!hasExtension("AUTH")) throw ETcpIpError("The server " + serverName() + " does not offer a login");
    const std::vector<std::string> offered = extensionParameters("AUTH");
    CallbackCredentials credentials(*this);
    const SaslMechanism* mechanism = chooseMechanism(offered, credentials.givesToken());
    if (!mechanism) {
        std::string named;
        for (const std::string& m : offered) named += (named.empty() ? "" : " ") + m;
        throw ETcpIpError("The server " + serverName() +
                          (credentials.givesToken() ? " offers no login with the provider's sign-in ("
                                                    : " offers no login method that Quillcast knows (") +
                          named + ")");
    }
    if (credentials.givesToken())
        loginWithToken(*mechanism, credentials);
    else
        loginWithPassword(*mechanism, credentials);
    loggedIn_ = true;
    setState(SmtpState::Authenticated);
    if (!credentials.givesToken()) credentials.passwordLoginEnded(true, {});
}

bool T_SMTP::authenticate(const SaslMechanism& mechanism, std::string_view secret) {
    const std::vector<std::string> messages = mechanism.messages({User, secret, hostPart(), effectivePort()});
    const std::string command = "AUTH " + std::string(mechanism.name());
    std::size_t next = 0;
    if (mechanism.initialResponse())
        writeSecret(command + " " + messages[next++], command + " ****");
    else
        writeSecret(command, command);
    ReadReply();
    for (; next < messages.size(); ++next) {
        if (ReplyCode != 334) return false;
        writeSecret(messages[next], "****");
        ReadReply();
    }
    if (ReplyCode == 334 && mechanism.failureEnd()) {
        WriteCommand(*mechanism.failureEnd());
        ReadReply();
    }
    return ReplyCode == 235;
}

void T_SMTP::loginWithPassword(const SaslMechanism& mechanism, LoginCredentials& credentials) {
    if (authenticate(mechanism, credentials.password())) return;
    const std::string reply = std::to_string(ReplyCode) + " " + ReplyText;
    const auto code = static_cast<std::int16_t>(ReplyCode);
    if (ReplyCode == 535 && loginSwitchedOff(ReplyText))
        throw ELoginRefused("The server " + serverName() + " takes no password for this account (" + reply +
                                "): its provider has switched logins by password off, and the account's "
                                "settings (or its administrator) can switch them on again",
                            code, false, reply);
    const bool wrongPassword = ReplyCode == 535;
    if (wrongPassword) credentials.passwordLoginEnded(false, reply);
    throw ELoginRefused("Login refused by the server: " + reply, code, wrongPassword, reply);
}

}  // namespace qc::transport
