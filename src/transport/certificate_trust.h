#pragma once
// The certificates a person chose to trust although they do not verify (a
// relay with a certificate of its own): one "host:port fingerprint" a line in
// a file of their own, the fingerprint the SHA-256 of the certificate in
// colon-separated hex. The file is read at each connection, so a certificate
// trusted meanwhile counts for the next one.
#include <optional>
#include <string>

namespace qc::transport {

// How the server's certificate was taken.
enum class CertificateStatus {
    Verified,     // it verified against the trusted authorities and the server's name
    Trusted,      // it is the one the person chose to trust for this server
    NotVerified,  // taken for encryption only
};

// The fingerprint trusted for server ("host:port"); nothing when the file
// names none or cannot be read. Host names match without regard to case.
std::optional<std::string> trustedFingerprint(const std::string& file, const std::string& server);

// Trusts the fingerprint for server in place of any trusted before; the other
// lines stay as they are. The file is replaced whole (a new file renamed over
// it), so a failed write leaves the old one. Throws EFileError
// "Unable to write to %s".
void trustCertificate(const std::string& file, const std::string& server, const std::string& fingerprint);

// Whether two fingerprints are the same, whatever their letter case and colons.
bool sameFingerprint(const std::string& a, const std::string& b);

}  // namespace qc::transport
