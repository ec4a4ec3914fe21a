#pragma once
// How the connection to the server is protected, as the program tells it, and
// the server certificates a person chose to trust: a certificate that did not
// pass offers "Trust this certificate" in its error box, and the choice goes
// into a file of its own in the working folder, never into the settings.
#include <exception>
#include <string>

#include "common/prompts.h"
#include "transport/tcpip.h"

namespace qc::sending {

// The trusted certificates, "host:port fingerprint" a line.
inline constexpr const char* kTrustFile = "Quillcast.trust";

// "not encrypted", "TLS 1.3", "TLS 1.3 (encrypted, certificate not verified)"
// or "TLS 1.3 (certificate trusted by its fingerprint)".
std::string protectionText(const transport::T_TcpIp& connection);

// The error display of a certificate that did not pass: its box offers to
// trust the certificate, and trusted, the trust file keeps it for the
// server, so the next connection (Continue) goes through. False, with
// nothing shown, for any other error.
bool offerTrust(Prompts& prompts, const std::exception_ptr& error);

}  // namespace qc::sending
