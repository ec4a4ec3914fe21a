// The steps of an SMTP session before its first mail: the greeting, EHLO,
// TLS (from the first byte or by STARTTLS, RFC 3207) and the login (RFC 4954).
#include <algorithm>
#include <cctype>
#include <sstream>

#include "transport/tcpip.h"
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

bool offers(const std::string& mechanisms, const std::string& wanted) {
    std::istringstream words(upper(mechanisms));
    std::string word;
    while (words >> word)
        if (word == wanted) return true;
    return false;
}

}  // namespace

bool plain_login_allowed(IpAddress address) {
    return (address & 0xFFu) == 127u;  // 127.0.0.0/8; the first octet is the low byte
}

bool T_SMTP::ImplicitTls() const {
    return Security == secImplicitTls || (Security == secAutomatic && EffectivePort() == kSubmissionsPort);
}

void T_SMTP::OpenSession() {
    loggedIn_ = false;
    Extensions.clear();
    Connect();
    if (ImplicitTls()) StartTls();
    HeloName = my_hostname();
    ReadReply();
    Greet();
    if (!Encrypted() && Security != secNone) {
        const bool offered = Extensions.contains("STARTTLS");
        if (Security == secStartTls && !offered)
            throw ETlsError("The server " + ServerName() + " does not offer STARTTLS");
        if (offered) {
            WriteCommand("STARTTLS");
            ReadReply();
            if (ReplyCode != 220) RaiseProtocolError();
            StartTls();
            // Nothing the server said before the handshake counts any more.
            Extensions.clear();
            Greet();
        }
    }
    if (!User.empty()) Login();
}

// EHLO and the extensions its reply announces; a server that refuses EHLO
// (5xx) gets HELO and announces none.
void T_SMTP::Greet() {
    WriteCommand("EHLO " + HeloName);
    ReadReply();
    if (ReplyCode >= 500) {
        WriteCommand("HELO " + HeloName);
        ReadReply();
    } else if (ReplyCode < 300) {
        for (std::size_t i = 1; i < ReplyLines.size(); ++i) {
            const std::string& line = ReplyLines[i];
            const std::size_t blank = line.find(' ');
            Extensions[upper(line.substr(0, blank))] =
                blank == std::string::npos ? "" : line.substr(blank + 1);
        }
    }
    if (ReplyCode >= 300) RaiseProtocolError();
}

void T_SMTP::Login() {
    // Checked before anything of the login is sent.
    if (!Encrypted() && !plain_login_allowed(Address()))
        throw ETcpIpError("The connection to " + ServerName() +
                          " is not encrypted: the password is not sent over it");
    const auto auth = Extensions.find("AUTH");
    if (auth == Extensions.end()) throw ETcpIpError("The server " + ServerName() + " does not offer a login");
    const bool plain = offers(auth->second, "PLAIN");
    if (!plain && !offers(auth->second, "LOGIN"))
        throw ETcpIpError("The server " + ServerName() + " offers no login method that Quillcast knows (" +
                          auth->second + ")");
    const std::string password = OnPassword ? OnPassword() : std::string();
    if (plain) {
        std::string credentials;
        credentials.append(1, '\0').append(User).append(1, '\0').append(password);
        LoginStep("AUTH PLAIN " + base64Line(credentials), "AUTH PLAIN ****", 235);
    } else {
        LoginStep("AUTH LOGIN", "AUTH LOGIN", 334);
        LoginStep(base64Line(User), "****", 334);
        LoginStep(base64Line(password), "****", 235);
    }
    loggedIn_ = true;
}

void T_SMTP::LoginStep(const std::string& line, const std::string& shown, int expected) {
    WriteSecret(line, shown);
    ReadReply();
    if (ReplyCode == expected) return;
    throw EProtocolError("Login refused by the server: " + std::to_string(ReplyCode) + " " + ReplyText,
                         static_cast<std::int16_t>(ReplyCode), "SMTP");
}

}  // namespace qc::transport
