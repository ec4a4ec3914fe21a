#pragma once
// TLS over a connected socket, with OpenSSL: TLS 1.2 or later, the system's
// trusted certificates (OpenSSL's default paths, so SSL_CERT_FILE and
// SSL_CERT_DIR are honoured) and the certificate checked against the server's
// name, which also goes out as SNI. The next connection to the same server
// resumes the session the last one was given. The socket's receive time limit
// holds for the whole handshake, and then for every read and write.
#include <sys/types.h>

#include <memory>
#include <string>

#include "transport/tcpip.h"

namespace qc::transport {

// The handshake failed or the certificate was not accepted; the message names
// the server and says why.
class ETlsError : public ETcpIpError {
public:
    using ETcpIpError::ETcpIpError;
};

class TlsChannel {
public:
    // Runs the handshake on socket for host (a name or a dotted address);
    // server is "host:port" as the messages name it, timeoutText the time
    // limit as a person reads it. Throws ETlsError.
    TlsChannel(int socket, const std::string& host, const std::string& server,
               const std::string& timeoutText);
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

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

// The version text of an OpenSSL version name such as "TLSv1.3".
std::string tls_version_text(const std::string& protocol);

}  // namespace qc::transport
