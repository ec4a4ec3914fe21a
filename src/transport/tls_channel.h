#pragma once
// TLS over a connected socket, with OpenSSL: TLS 1.2 or later, the system's
// trusted certificates (OpenSSL's default paths, so SSL_CERT_FILE and
// SSL_CERT_DIR are honoured) and the certificate checked against the server's
// name, which also goes out as SNI. A certificate that does not verify is
// refused, unless it is the one the person chose to trust for that server, or
// the connection takes any certificate for encryption only (opportunistic
// TLS, RFC 7435). The next connection to the same server resumes the session
// the last one was given, when that one's certificate verified. The socket's
// receive time limit holds for the whole handshake, and then for every read
// and write.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "transport/certificate_trust.h"
#include "transport/tcpip.h"

namespace qc::transport {

// The handshake failed or the certificate was not accepted; the message names
// the server and says why.
class ETlsError : public ETcpIpError {
public:
    using ETcpIpError::ETcpIpError;
};

// A certificate that neither verified nor was trusted, on a connection that
// needs one or the other; the message says why. Fingerprint is that of the
// server's certificate, so that the person may choose to trust it for Server.
class ECertificateError : public ETlsError {
public:
    ECertificateError(const std::string& message, std::string server, std::string fingerprint)
        : ETlsError(message), Server(std::move(server)), Fingerprint(std::move(fingerprint)) {}
    std::string Server;  // "host:port"
    std::string Fingerprint;
};

// What a handshake asks of the certificate.
struct CertificatePolicy {
    // False: a certificate that neither verifies nor is trusted is taken for
    // encryption only.
    bool verifiedOnly = true;
    // The fingerprint the person trusts for this server, if any.
    std::optional<std::string> trusted;
};

class TlsChannel {
public:
    // Runs the handshake on socket for host (a name or a dotted address);
    // server is "host:port" as the messages name it, timeoutText the time
    // limit as a person reads it. Throws ETlsError, ECertificateError for a
    // certificate the policy does not take.
    TlsChannel(int socket, const std::string& host, const std::string& server, const std::string& timeoutText,
               const CertificatePolicy& policy = {});
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // As recv and send with MSG_NOSIGNAL: the count, 0 at the end of the
    // stream, -1 with errno EAGAIN when the time limit ran out, else -1.
    ssize_t receive(char* buffer, std::size_t size);
    ssize_t send(const char* bytes, std::size_t length);
    // Says goodbye (close_notify) without waiting for the answer.
    void close();
    // Whether bytes the server sent were read from the socket already and
    // wait inside the channel: it reads ahead, so a poll of the socket alone
    // cannot tell.
    bool pending() const;

    // "TLS 1.3".
    std::string version() const;
    // Whether the handshake resumed the session the same server gave an
    // earlier connection, sparing its certificate's signature and check.
    bool resumed() const;
    CertificateStatus certificate() const { return status_; }

private:
    // Decides after the handshake whether the certificate is taken; throws when not.
    void acceptCertificate(const std::string& host, const std::string& server,
                           const CertificatePolicy& policy);

    struct Handle;
    std::unique_ptr<Handle> handle_;
    CertificateStatus status_ = CertificateStatus::Verified;
};

// The SHA-256 fingerprint of a certificate as mail programs show it: "AB:CD:...".
std::string fingerprintText(const unsigned char* digest, std::size_t length);

// The version text of an OpenSSL version name such as "TLSv1.3".
std::string tlsVersionText(const std::string& protocol);

}  // namespace qc::transport
