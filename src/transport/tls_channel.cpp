#include "transport/tls_channel.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "transport/certificate_trust.h"

namespace qc::transport {
namespace {

// ---- the socket under OpenSSL ----
// OpenSSL's own socket BIO writes with write(), which raises SIGPIPE on a
// connection the server (or Stop) has closed; this one sends with
// MSG_NOSIGNAL, as the plain connection does.

int socketOf(BIO* bio) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
}

bool retryable(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

// The end of the handshake running on this thread: the socket's time limit
// holds for each read, and a server that trickles its bytes would pass it
// read after read, so the whole handshake gets that time once.
thread_local std::optional<std::chrono::steady_clock::time_point> handshakeEnd;

// Whether the socket is ready within what is left of the handshake's time;
// outside a handshake the socket's own time limit decides.
bool readyInTime(BIO* bio, short events) {
    if (!handshakeEnd) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*handshakeEnd -
                                                                            std::chrono::steady_clock::now());
    pollfd wait{socketOf(bio), events, 0};
    int ready;
    do ready = left.count() > 0 ? ::poll(&wait, 1, static_cast<int>(left.count())) : 0;
    while (ready < 0 && errno == EINTR);
    if (ready == 0) errno = EAGAIN;
    return ready != 0;
}

int bioWrite(BIO* bio, const char* bytes, int length) {
    BIO_clear_retry_flags(bio);
    if (!readyInTime(bio, POLLOUT)) {
        BIO_set_retry_write(bio);
        return -1;
    }
    ssize_t count;
    do count = ::send(socketOf(bio), bytes, static_cast<std::size_t>(length), MSG_NOSIGNAL);
    while (count < 0 && errno == EINTR);
    if (count < 0 && retryable(errno)) BIO_set_retry_write(bio);
    return static_cast<int>(count);
}

int bioRead(BIO* bio, char* buffer, int size) {
    BIO_clear_retry_flags(bio);
    if (!readyInTime(bio, POLLIN)) {
        BIO_set_retry_read(bio);
        return -1;
    }
    ssize_t count;
    do count = ::recv(socketOf(bio), buffer, static_cast<std::size_t>(size), 0);
    while (count < 0 && errno == EINTR);
    if (count < 0 && retryable(errno)) BIO_set_retry_read(bio);
    return static_cast<int>(count);
}

long bioControl(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int bioCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* socketMethod() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "quillcast socket");
        BIO_meth_set_write(m, bioWrite);
        BIO_meth_set_read(m, bioRead);
        BIO_meth_set_ctrl(m, bioControl);
        BIO_meth_set_create(m, bioCreate);
        return m;
    }();
    return method;
}

// ---- the shared context ----
// Loading the trusted certificates costs far more than a handshake, so one
// context serves every connection; it is made anew when the certificate
// paths of the environment change (tests point them at their own CA).
//
// The context also keeps the last session each server gave, under the name
// and port the certificate was checked for: the next connection to the same
// server resumes it (RFC 8446 2.2), which spares both sides the certificate's
// signature and its check. A session is kept only from a handshake whose
// certificate verified, and goes with the context it was made under: one
// taken for encryption only, or trusted by its fingerprint, is never resumed,
// so every connection that needs a verified certificate gets one checked.

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

struct SharedContext {
    std::mutex mutex;
    SSL_CTX* context = nullptr;
    std::string certFile, certDir;
    std::map<std::string, SSL_SESSION*> sessions;  // by "host:port"

    void forgetSessions() {
        for (auto& [server, session] : sessions) SSL_SESSION_free(session);
        sessions.clear();
    }
};

SharedContext& shared() {
    static SharedContext made;
    return made;
}

// The "host:port" a connection's sessions are kept under.
int serverIndex() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Called by OpenSSL with each session the server gives; takes the reference.
int keepSession(SSL* ssl, SSL_SESSION* session) {
    const auto* server = static_cast<const std::string*>(SSL_get_ex_data(ssl, serverIndex()));
    if (!server || SSL_get0_peer_certificate(ssl) == nullptr || SSL_get_verify_result(ssl) != X509_V_OK ||
        !SSL_SESSION_is_resumable(session))
        return 0;
    SharedContext& kept = shared();
    const std::lock_guard lock(kept.mutex);
    if (SSL_get_SSL_CTX(ssl) != kept.context) return 0;
    SSL_SESSION*& slot = kept.sessions[*server];
    if (slot) SSL_SESSION_free(slot);
    slot = session;
    return 1;
}

// Offers the session kept for server, if any. A TLS 1.3 session goes once
// (RFC 8446 C.4): the connection brings its own for the next.
void offerKeptSession(SSL* ssl, const std::string& server) {
    SharedContext& kept = shared();
    const std::lock_guard lock(kept.mutex);
    if (SSL_get_SSL_CTX(ssl) != kept.context) return;  // made anew meanwhile
    const auto found = kept.sessions.find(server);
    if (found == kept.sessions.end()) return;
    SSL_set_session(ssl, found->second);
    if (SSL_SESSION_get_protocol_version(found->second) >= TLS1_3_VERSION) {
        SSL_SESSION_free(found->second);
        kept.sessions.erase(found);
    }
}

SSL_CTX* clientContext() {
    SharedContext& kept = shared();
    const std::lock_guard lock(kept.mutex);
    const std::string certFile = environment(X509_get_default_cert_file_env());
    const std::string certDir = environment(X509_get_default_cert_dir_env());
    if (kept.context && certFile == kept.certFile && certDir == kept.certDir) return kept.context;
    SSL_CTX* made = SSL_CTX_new(TLS_client_method());
    if (!made)
        throw ETlsError("TLS is not available: " + std::string(ERR_reason_error_string(ERR_get_error())));
    SSL_CTX_set_min_proto_version(made, TLS1_2_VERSION);
    // The certificate is checked as always, and the handshake goes on whatever
    // the result: the channel decides after it, before a byte of the dialogue
    // goes over it, whether the certificate is taken.
    SSL_CTX_set_verify(made, SSL_VERIFY_NONE, nullptr);
    SSL_CTX_set_default_verify_paths(made);
    SSL_CTX_set_mode(made, SSL_MODE_AUTO_RETRY);
    SSL_CTX_set_session_cache_mode(made, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(made, keepSession);
    // A context still in use by an open connection is freed by its last user.
    kept.forgetSessions();
    if (kept.context) SSL_CTX_free(kept.context);
    kept.context = made;
    kept.certFile = certFile;
    kept.certDir = certDir;
    return made;
}

bool isAddressLiteral(const std::string& host) {
    in_addr v4{};
    in6_addr v6{};
    return ::inet_pton(AF_INET, host.c_str(), &v4) == 1 || ::inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

std::string lastReason() {
    const unsigned long code = ERR_peek_last_error();
    const char* reason = code ? ERR_reason_error_string(code) : nullptr;
    return reason ? reason : "unknown error";
}

// The SHA-256 fingerprint of the server's certificate; empty without one.
std::string peerFingerprint(SSL* ssl) {
    X509* certificate = SSL_get0_peer_certificate(ssl);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!certificate || X509_digest(certificate, EVP_sha256(), digest, &length) != 1) return {};
    return fingerprintText(digest, length);
}

}  // namespace

std::string fingerprintText(const unsigned char* digest, std::size_t length) {
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        if (i) text += ':';
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0xF];
    }
    return text;
}

struct TlsChannel::Handle {
    SSL* ssl = nullptr;
    std::string server;  // "host:port", where its sessions are kept
    ~Handle() {
        if (ssl) SSL_free(ssl);
    }
};

std::string tlsVersionText(const std::string& protocol) {
    if (protocol.starts_with("TLSv")) return "TLS " + protocol.substr(4);
    return protocol;
}

TlsChannel::TlsChannel(int socket, const std::string& host, const std::string& server,
                       const std::string& timeoutText, const CertificatePolicy& policy)
    : handle_(std::make_unique<Handle>()) {
    SSL_CTX* context = clientContext();
    SSL* ssl = handle_->ssl = SSL_new(context);
    if (!ssl) throw ETlsError("TLS is not available: " + lastReason());
    BIO* bio = BIO_new(socketMethod());
    // The BIO carries the socket in its data pointer, as OpenSSL's own socket BIO does.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(socket)));
    SSL_set_bio(ssl, bio, bio);
    // One receive takes all the records that arrived, not a header and then
    // a body: half the system calls a reply under TLS.
    SSL_set_read_ahead(ssl, 1);
    SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // A dotted address is checked against the certificate's addresses; a name
    // against its names, and only a name goes out as SNI.
    if (isAddressLiteral(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
    } else {
        SSL_set1_host(ssl, host.c_str());
        SSL_set_tlsext_host_name(ssl, host.c_str());
    }
    handle_->server = server;
    SSL_set_ex_data(ssl, serverIndex(), &handle_->server);
    offerKeptSession(ssl, server);

    ERR_clear_error();
    errno = 0;
    timeval limit{};
    socklen_t limitSize = sizeof limit;
    // The socket's receive time limit, none when it has none.
    if (::getsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, &limitSize) == 0 &&
        (limit.tv_sec != 0 || limit.tv_usec != 0))
        handshakeEnd = std::chrono::steady_clock::now() + std::chrono::seconds(limit.tv_sec) +
                       std::chrono::microseconds(limit.tv_usec);
    const int result = SSL_connect(ssl);
    handshakeEnd.reset();
    if (result == 1) {
        acceptCertificate(host, server, policy);
        return;
    }
    const int error = SSL_get_error(ssl, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
        throw ETlsError("The TLS handshake with " + server + " did not finish within " + timeoutText);
    if (error == SSL_ERROR_SYSCALL || (error == SSL_ERROR_SSL && ERR_GET_REASON(ERR_peek_last_error()) ==
                                                                     SSL_R_UNEXPECTED_EOF_WHILE_READING))
        throw ETlsError("The server " + server + " closed the connection during the TLS handshake");
    throw ETlsError("The TLS handshake with " + server + " failed: " + lastReason());
}

void TlsChannel::acceptCertificate(const std::string& host, const std::string& server,
                                   const CertificatePolicy& policy) {
    SSL* ssl = handle_->ssl;
    const std::string fingerprint = peerFingerprint(ssl);
    const long verified = SSL_get_verify_result(ssl);
    if (!fingerprint.empty() && verified == X509_V_OK) {
        status_ = CertificateStatus::Verified;
        return;
    }
    if (!fingerprint.empty() && policy.trusted && sameFingerprint(*policy.trusted, fingerprint)) {
        status_ = CertificateStatus::Trusted;
        return;
    }
    status_ = CertificateStatus::NotVerified;
    if (!policy.verifiedOnly) return;
    if (fingerprint.empty()) throw ETlsError("The server " + server + " sent no certificate");
    if (policy.trusted)
        throw ECertificateError("The certificate of " + host + " has changed since you trusted it.", server,
                                fingerprint);
    throw ECertificateError(
        "The certificate of " + host + " is not valid: " + X509_verify_cert_error_string(verified), server,
        fingerprint);
}

TlsChannel::~TlsChannel() = default;

namespace {

// The result of a read or write that did not succeed, as the socket calls give it.
ssize_t failure(SSL* ssl, int result) {
    switch (SSL_get_error(ssl, result)) {
        case SSL_ERROR_ZERO_RETURN: return 0;
        case SSL_ERROR_WANT_READ:
        case SSL_ERROR_WANT_WRITE: errno = EAGAIN; return -1;
        default:
            if (errno == 0 || retryable(errno)) errno = ECONNRESET;
            return -1;
    }
}

}  // namespace

ssize_t TlsChannel::receive(char* buffer, std::size_t size) {
    ERR_clear_error();
    errno = 0;
    const int count = SSL_read(handle_->ssl, buffer, static_cast<int>(size));
    return count > 0 ? count : failure(handle_->ssl, count);
}

ssize_t TlsChannel::send(const char* bytes, std::size_t length) {
    ERR_clear_error();
    errno = 0;
    const int count = SSL_write(handle_->ssl, bytes, static_cast<int>(length));
    return count > 0 ? count : failure(handle_->ssl, count);
}

void TlsChannel::close() {
    ERR_clear_error();
    SSL_shutdown(handle_->ssl);
    ERR_clear_error();
}

bool TlsChannel::pending() const {
    return SSL_has_pending(handle_->ssl) == 1;
}

bool TlsChannel::resumed() const {
    return SSL_session_reused(handle_->ssl) == 1;
}

std::string TlsChannel::version() const {
    return tlsVersionText(SSL_get_version(handle_->ssl));
}

}  // namespace qc::transport
