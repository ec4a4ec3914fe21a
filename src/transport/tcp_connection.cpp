// One client TCP connection: blocking IPv4 sockets with time limits.
#include "transport/tcp_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "transport/socket_address.h"
#include "transport/tls_channel.h"

namespace qc::transport {

namespace {

constexpr int kReceiveBufferSize = 32512;
constexpr std::size_t kReadAhead = 4096;
// Commands and message lines gather up to this much before they are written.
constexpr std::size_t kSendChunk = 64 * 1024;

std::string durationText(int milliseconds) {
    if (milliseconds % 1000 == 0) return std::to_string(milliseconds / 1000) + " seconds";
    return std::to_string(milliseconds) + " milliseconds";
}

sockaddr_in peerAddress(std::uint16_t port, IpAddress address) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr = to_in_addr(address);
    return peer;
}

void setTimeLimit(int socket, int option, int milliseconds) {
    timeval limit{};
    limit.tv_sec = milliseconds / 1000;
    limit.tv_usec = (milliseconds % 1000) * 1000;
    ::setsockopt(socket, SOL_SOCKET, option, &limit, sizeof limit);
}

// Connects within the time limit; 0 on success, else the error number.
int connectWithin(int socket, const sockaddr_in& peer, int milliseconds) {
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) return errno;
    int error = 0;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            pollfd wait{socket, POLLOUT, 0};
            int ready;
            do ready = ::poll(&wait, 1, milliseconds);
            while (ready < 0 && errno == EINTR);
            if (ready == 0) {
                error = ETIMEDOUT;
            } else {
                socklen_t size = sizeof error;
                if (ready < 0 || ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                    error = errno;
            }
        }
    }
    ::fcntl(socket, F_SETFL, flags);
    return error;
}

}  // namespace

T_TcpIp::T_TcpIp() = default;

T_TcpIp::~T_TcpIp() {
    OnTrace = nullptr;
    Disconnect();
}

void T_TcpIp::trace(const std::string& s, TTraceLevel level) const {
    if (OnTrace) OnTrace(s, level);
}

std::string T_TcpIp::hostPart() const {
    const std::size_t colon = Hostname.rfind(':');
    if (colon == std::string::npos) return Hostname;
    const std::string digits = Hostname.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(digits) > 65535)
        return Hostname;
    return Hostname.substr(0, colon);
}

std::uint16_t T_TcpIp::effectivePort() const {
    const std::string host = hostPart();
    if (host.size() == Hostname.size()) return Port;
    return static_cast<std::uint16_t>(std::stoi(Hostname.substr(host.size() + 1)));
}

std::string T_TcpIp::serverName() const {
    return hostPart() + ":" + std::to_string(effectivePort());
}

void T_TcpIp::Connect() {
    if (connected_) Disconnect();
    const auto refuseWhenStopped = [this] {
        if (abort_.aborted()) throw ETcpIpError("Sending to " + serverName() + " was stopped");
    };
    refuseWhenStopped();
    address_ = lookup_hostname(hostPart());
    if (address_ == kNoAddress) throw ETcpIpError("Couldn't resolve hostname " + Hostname);
    lastError_ = 0;
    OpenConnection(socket_, effectivePort(), address_);
    if (abort_.aborted()) {
        // Stopped while it connected: a socket the server took is shut down already.
        CloseSocket(socket_);
        refuseWhenStopped();
    }
    // The program's own text leads; the server and the system's reason follow so a
    // person can tell a typing error in the server name from a server that is down.
    if (socket_ == -1)
        throw ESocketError("Error creating socket (" + serverName() + ": " + std::strerror(lastError_) + ")",
                           static_cast<std::int16_t>(lastError_));
    endOfStream_ = false;
    connected_ = true;
}

void T_TcpIp::Disconnect() {
    CloseSocket(socket_);
    connected_ = false;
}

void T_TcpIp::abort() {
    abort_.abort();
}

void T_TcpIp::resetAbort() {
    abort_.reset();
}

void T_TcpIp::startTls(bool verifiedOnly) {
    flush(socket_);
    inputAt_ = inputEnd_ = 0;
    const CertificatePolicy policy{verifiedOnly, trusted_fingerprint(TrustFile, serverName())};
    tls_ = std::make_unique<TlsChannel>(socket_, hostPart(), serverName(), durationText(TransferTimeout),
                                        policy);
    const char* taken[] = {"", ", certificate trusted by its fingerprint",
                           ", encrypted, certificate not verified"};
    trace(tls_->version() + " started with " + serverName() + " on socket ID " + std::to_string(socket_) +
              (tls_->resumed() ? ", resuming the last session" : "") +
              taken[static_cast<int>(tls_->certificate())],
          tlSocket);
}

CertificateStatus T_TcpIp::certificateStatus() const {
    return tls_ ? tls_->certificate() : CertificateStatus::NotVerified;
}

std::string T_TcpIp::tlsVersion() const {
    return tls_ ? tls_->version() : std::string();
}

bool T_TcpIp::peerSpoke() {
    if (socket_ < 0 || endOfStream_ || inputAt_ < inputEnd_) return true;
    if (tls_ && tls_->pending()) return true;
    pollfd ready{socket_, POLLIN, 0};
    return ::poll(&ready, 1, 0) != 0;
}

void T_TcpIp::OpenConnection(int& socket, std::uint16_t port, IpAddress address) {
    CloseSocket(socket);
    socket = NewSocket();
    ConnectSocket(socket, port, address);
}

int T_TcpIp::NewSocket() {
    const int made = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (made < 0) lastError_ = errno;
    if (made >= 0 && !abort_.hold(made)) {
        ::close(made);
        lastError_ = ECANCELED;
        return -1;
    }
    return made;
}

void T_TcpIp::ConnectSocket(int& socket, std::uint16_t port, IpAddress address) {
    const std::string target = std::to_string(port) + " to host " + ip2string(address);
    const int error =
        socket < 0 ? lastError_ : connectWithin(socket, peerAddress(port, address), ConnectTimeout);
    if (error == 0) {
        const int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        setTimeLimit(socket, SO_RCVTIMEO, TransferTimeout);
        setTimeLimit(socket, SO_SNDTIMEO, TransferTimeout);
        trace("Opened output socket " + target + " successfully; ID " + std::to_string(socket), tlSocket);
        return;
    }
    lastError_ = error;
    CloseSocket(socket);
    trace("Failed to open output socket " + target, tlSocket);
    if (error == ETIMEDOUT)
        throw ETcpIpError("Connecting to " + serverName() + " timed out after " +
                          durationText(ConnectTimeout));
}

IpAddress T_TcpIp::localAddress() const {
    if (socket_ == -1) return kNoAddress;
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
        local.sin_family != AF_INET)
        return kNoAddress;
    return from_in_addr(local.sin_addr);
}

TSocketState T_TcpIp::SocketState(int socket) {
    if (socket == -1) return ssNone;
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) == 0) return ssConnected;
    return errno == ENOTCONN ? ssNotConnected : ssFailed;
}

void T_TcpIp::CloseSocket(int& socket) {
    if (socket == -1) return;
    if (socket == socket_) {
        outgoing_.clear();
        inputAt_ = inputEnd_ = 0;
        if (tls_) tls_->close();
        tls_.reset();
    }
    abort_.release(socket);
    ::close(socket);
    trace("Closed socket ID " + std::to_string(socket), tlSocket);
    socket = -1;
}

bool T_TcpIp::AtEndOfStream(int socket) {
    return endOfStream_ || SocketState(socket) != ssConnected;
}

int T_TcpIp::receiveFromSocket(int socket, char* buffer, int size) {
    flush(socket);
    ssize_t count;
    if (tls_ && socket == socket_)
        count = tls_->receive(buffer, static_cast<std::size_t>(size));
    else
        do count = ::recv(socket, buffer, static_cast<std::size_t>(size), 0);
        while (count < 0 && errno == EINTR);
    if (count > 0) {
        if (OnTrace)
            trace("Received " + std::to_string(count) + " bytes on socket ID " + std::to_string(socket),
                  tlSocket);
        return static_cast<int>(count);
    }
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        throw ETcpIpError("The server " + serverName() + " did not answer within " +
                          durationText(TransferTimeout));
    endOfStream_ = true;
    return static_cast<int>(count);
}

int T_TcpIp::ReceiveBytes(int socket, char* buffer, int size) {
    std::string own;
    if (!buffer) {
        own.resize(static_cast<std::size_t>(size));
        buffer = own.data();
    }
    if (socket == socket_ && inputAt_ < inputEnd_) {
        const std::size_t count = std::min(inputEnd_ - inputAt_, static_cast<std::size_t>(size));
        input_.copy(buffer, count, inputAt_);
        inputAt_ += count;
        return static_cast<int>(count);
    }
    return receiveFromSocket(socket, buffer, size);
}

std::optional<std::string> T_TcpIp::ReceiveLine(int socket) {
    std::string line;
    if (input_.size() != kReadAhead) input_.resize(kReadAhead);
    while (true) {
        if (inputAt_ == inputEnd_) {
            const int count = receiveFromSocket(socket, input_.data(), static_cast<int>(kReadAhead));
            inputAt_ = 0;
            inputEnd_ = count > 0 ? static_cast<std::size_t>(count) : 0;
            if (count <= 0) return std::nullopt;
        }
        const char* const from = input_.data() + inputAt_;
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', inputEnd_ - inputAt_));
        const char* const stop = lf ? lf : input_.data() + inputEnd_;
        // A CR anywhere in the line is dropped.
        for (const char* piece = from; piece < stop;) {
            const auto* cr = static_cast<const char*>(std::memchr(piece, '\r', std::size_t(stop - piece)));
            const char* const pieceEnd = cr ? cr : stop;
            line.append(piece, pieceEnd);
            piece = cr ? cr + 1 : stop;
        }
        inputAt_ = std::size_t(stop - input_.data()) + (lf ? 1 : 0);
        if (lf) return line;
        // The line goes on in the next receive, unless the stream ended.
        if (AtEndOfStream(socket)) return std::nullopt;
    }
}

void T_TcpIp::SendBytes(int socket, const char* bytes, std::size_t length) {
    outgoing_.append(bytes, length);
    if (outgoing_.size() >= kSendChunk) flush(socket);
}

void T_TcpIp::SendText(int socket, std::string_view text) {
    SendBytes(socket, text.data(), text.size());
}

void T_TcpIp::sendTextLine(int socket, std::string_view prefix, std::string_view text) {
    outgoing_.append(prefix).append(text).append("\r\n", 2);
    if (outgoing_.size() >= kSendChunk) flush(socket);
}

void T_TcpIp::flush(int socket) {
    std::size_t sent = 0;
    while (sent < outgoing_.size()) {
        const ssize_t count =
            tls_ && socket == socket_
                ? tls_->send(outgoing_.data() + sent, outgoing_.size() - sent)
                : ::send(socket, outgoing_.data() + sent, outgoing_.size() - sent, MSG_NOSIGNAL);
        if (count > 0) {
            if (OnTrace)
                trace("Sent " + std::to_string(count) + " bytes on socket ID " + std::to_string(socket),
                      tlSocket);
            sent += static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            outgoing_.clear();
            throw ETcpIpError("Sending to " + serverName() + " timed out after " +
                              durationText(TransferTimeout));
        } else {
            // A failed send is not reported: the broken connection shows on the next receive.
            break;
        }
    }
    outgoing_.clear();
}

void T_TcpIp::WriteCommand(const std::string& line) {
    std::string safe = line;
    for (char& c : safe)
        if (c == '\r' || c == '\n') c = ' ';
    sendTextLine(socket_, {}, safe);
    trace(safe, tlCommand);
}

void T_TcpIp::writeSecret(const std::string& line, const std::string& shown) {
    sendTextLine(socket_, {}, line);
    trace(shown, tlCommand);
}

void T_TcpIp::Execute() {
    Connect();
    incoming_.clear();
    std::string buffer(kReceiveBufferSize, '\0');
    while (!AtEndOfStream(socket_)) {
        const int count = ReceiveBytes(socket_, buffer.data(), kReceiveBufferSize);
        if (count > 0) incoming_.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

}  // namespace qc::transport
