// One client TCP connection: blocking IPv4 and IPv6 sockets with time limits.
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
#include <chrono>
#include <cstring>

#include "transport/socket_address.h"
#include "transport/tls_channel.h"

namespace qc::transport {

namespace {

constexpr int kReceiveBufferSize = 32512;
// ReceiveLine asks for up to this many bytes at once; what lies past the line's end stays in
// input_ for the next read.
constexpr std::size_t kReadAhead = 4096;
// Commands and message lines gather up to this much before they are written.
constexpr std::size_t kSendChunk = 64 * 1024;

// Whole seconds read as seconds, anything else as milliseconds: 30000 gives "30 seconds", 1500
// gives "1500 milliseconds".
std::string durationText(int milliseconds) {
    if (milliseconds % 1000 == 0) return std::to_string(milliseconds / 1000) + " seconds";
    return std::to_string(milliseconds) + " milliseconds";
}

// The host and the port a server text names: "host", "host:587", a bare
// IPv6 address, "[2001:db8::1]" or "[2001:db8::1]:587". A port that is no
// number up to 65535 is part of the host.
struct ServerParts {
    std::string host;
    std::optional<std::uint16_t> port;
};

std::optional<std::uint16_t> portNumber(const std::string& digits) {
    // The limit of five digits comes before stoi, so the number always fits an int; "70000" passes
    // here and is refused by the range check below.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int port = std::stoi(digits);
    if (port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

ServerParts serverParts(const std::string& text) {
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close != std::string::npos) {
            std::string inside = text.substr(1, close - 1);
            if (close + 1 == text.size()) return {std::move(inside), std::nullopt};
            // In "[::1]:587" the bracket closes at 4 and the digits begin at 6. When they are no
            // port, as in "[::1]:99999", the whole text with its brackets becomes the host.
            if (text[close + 1] == ':')
                if (const auto port = portNumber(text.substr(close + 2))) return {std::move(inside), port};
        }
        return {text, std::nullopt};
    }
    // The text is split only when its first colon is also its last: "host:587" gives "host" and
    // 587, while "::1" stays whole.
    const std::size_t colon = text.rfind(':');
    // A bare IPv6 address has colons of its own and no port.
    if (colon == std::string::npos || text.find(':') != colon) return {text, std::nullopt};
    if (const auto port = portNumber(text.substr(colon + 1))) return {text.substr(0, colon), port};
    return {text, std::nullopt};
}

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point then) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(then - Clock::now()).count();
    // A time already past gives 0, so poll returns at once; a negative limit would make it wait
    // without end. The upper bound keeps the value within an int.
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

// 1500 milliseconds become 1 second and 500000 microseconds. For these socket options a limit of 0
// means waiting without end.
void setTimeLimit(int socket, int option, int milliseconds) {
    timeval limit{};
    limit.tv_sec = milliseconds / 1000;
    limit.tv_usec = (milliseconds % 1000) * 1000;
    ::setsockopt(socket, SOL_SOCKET, option, &limit, sizeof limit);
}

// Begins a connect without waiting for it: 0 when it connected at once,
// EINPROGRESS while it goes on, else the error number.
int beginConnect(int socket, const NetAddress& address, std::uint16_t port) {
    // The socket stays non-blocking after this; ConnectSocket turns blocking on again for the one
    // that wins.
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) return errno;
    const SocketAddress peer = toSocketAddress(address, port);
    if (::connect(socket, peer.get(), peer.size) == 0) return 0;
    // A connect interrupted by a signal goes on in the background, so it counts as under way and
    // poll reports its end.
    return errno == EINTR ? EINPROGRESS : errno;
}

// The connect of a socket that poll found ready: 0 when it connected, else its error.
int connectResult(int socket) {
    int error = 0;
    socklen_t size = sizeof error;
    // Poll only says that the connect is over; SO_ERROR tells how it ended. Reading it also clears
    // it, so it is asked once for an attempt.
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
}

}  // namespace

T_TcpIp::T_TcpIp() = default;

T_TcpIp::~T_TcpIp() {
    // Disconnect traces the closing of the socket. With the callback cleared first, destruction
    // calls no code of the owner.
    OnTrace = nullptr;
    Disconnect();
}

void T_TcpIp::trace(const std::string& s, TTraceLevel level) const {
    if (OnTrace) OnTrace(s, level);
}

std::string T_TcpIp::hostPart() const {
    return serverParts(Hostname).host;
}

std::uint16_t T_TcpIp::effectivePort() const {
    // A port written in Hostname wins over Port: "host:587" with Port 25 gives 587.
    return serverParts(Hostname).port.value_or(Port);
}

// An IPv6 host gets its brackets back, so "2001:db8::1" with port 587 reads "[2001:db8::1]:587".
// Besides the messages, startTls looks up the trusted fingerprint under this name, so a change of
// its form changes that lookup.
std::string T_TcpIp::serverName() const {
    const std::string host = hostPart();
    const std::string port = ":" + std::to_string(effectivePort());
    return parseAddress(host).family == NetAddress::V6 ? "[" + host + "]" + port : host + port;
}

// Resolves the name, lets ConnectSocket race the addresses and turns a missing socket into an
// exception. A stop is not cleared here: after abort, Connect throws until resetAbort is called.
// connected_ and endOfStream_ change only once a socket is there.
void T_TcpIp::Connect() {
    if (connected_) Disconnect();
    const auto refuseWhenStopped = [this] {
        if (abort_.aborted()) throw ETcpIpError("Sending to " + serverName() + " was stopped");
    };
    refuseWhenStopped();
    const std::string host = hostPart();
    const std::vector<NetAddress> addresses = host.empty() ? std::vector<NetAddress>{}
                                              : Resolve    ? Resolve(host)
                                                           : lookupAddresses(host);
    if (addresses.empty()) throw ETcpIpError("Couldn't resolve hostname " + Hostname);
    lastError_ = 0;
    OpenConnection(socket_, effectivePort(), addresses);
    // Tested before the missing socket below, because ConnectSocket also returns without one when
    // stopped, and the stop would then be reported as a socket error.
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

// Can be called again without harm, since CloseSocket ignores -1. Text still gathered in outgoing_
// is dropped, not sent.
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
    // What was gathered so far, such as the STARTTLS command, belongs before the handshake and has
    // to leave before tls_ is replaced.
    flush(socket_);
    // Bytes read ahead came in before the handshake. Left here, they would be read later as if
    // they had come through the encrypted channel.
    inputAt_ = inputEnd_ = 0;
    const CertificatePolicy policy{verifiedOnly, trustedFingerprint(TrustFile, serverName())};
    tls_ = std::make_unique<TlsChannel>(socket_, hostPart(), serverName(), durationText(TransferTimeout),
                                        policy);
    // Indexed by the numeric value of CertificateStatus: the texts follow the order of its values,
    // and a new value needs its own entry here.
    const char* taken[] = {"", ", certificate trusted by its fingerprint",
                           ", encrypted, certificate not verified"};
    trace(tls_->version() + " started with " + serverName() + " on socket ID " + std::to_string(socket_) +
              (tls_->resumed() ? ", resuming the last session" : "") +
              taken[static_cast<int>(tls_->certificate())],
          tlSocket);
}

CertificateStatus T_TcpIp::certificateStatus() const {
    // A connection without TLS also answers NotVerified, so callers ask encrypted() first to tell
    // the two apart.
    return tls_ ? tls_->certificate() : CertificateStatus::NotVerified;
}

std::string T_TcpIp::tlsVersion() const {
    return tls_ ? tls_->version() : std::string();
}

// Tells without waiting whether a read would find something: data, the end of the stream or an
// error. A missing socket counts too, so only false means an open and quiet connection. The
// read-ahead and the TLS channel are asked before the socket, because poll cannot see bytes
// already taken from it.
bool T_TcpIp::peerSpoke() {
    if (socket_ < 0 || endOfStream_ || inputAt_ < inputEnd_) return true;
    if (tls_ && tls_->pending()) return true;
    pollfd ready{socket_, POLLIN, 0};
    return ::poll(&ready, 1, 0) != 0;
}

void T_TcpIp::OpenConnection(int& socket, std::uint16_t port, const std::vector<NetAddress>& addresses) {
    // ConnectSocket overwrites the descriptor only on success, so the old one is closed first; it
    // stays -1 when no address answers.
    CloseSocket(socket);
    ConnectSocket(socket, port, addresses);
}

int T_TcpIp::NewSocket(NetAddress::Family family) {
    const int made = ::socket(family == NetAddress::V6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (made < 0) lastError_ = errno;
    // Each new socket is registered with abort_ so that a stop can reach it. When abort_ does not
    // take it, the socket is closed here, and ECANCELED is what ConnectSocket reads from
    // lastError_.
    if (made >= 0 && !abort_.hold(made)) {
        ::close(made);
        lastError_ = ECANCELED;
        return -1;
    }
    return made;
}

// Races the addresses in their order. With A and B, A begins at once and B after kAttemptDelay, or
// as soon as A fails; the first to connect wins and the others are closed. Running out of time
// throws. When all fail or a stop comes, it returns with socket untouched, and Connect reports the
// reason.
void T_TcpIp::ConnectSocket(int& socket, std::uint16_t port, const std::vector<NetAddress>& addresses) {
    struct Attempt {
        int socket;
        NetAddress address;
    };
    std::vector<Attempt> pending;
    const auto target = [port](const NetAddress& address) {
        return std::to_string(port) + " to host " + address.text();
    };
    // lastError_ keeps the latest failure, which Connect puts in its message. A socket that could
    // not be made is -1 here, which CloseSocket ignores.
    const auto failed = [&](Attempt attempt, int error) {
        lastError_ = error;
        CloseSocket(attempt.socket);
        trace("Failed to open output socket " + target(attempt.address), tlSocket);
    };
    // One deadline for all addresses together, not one for each.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ConnectTimeout);
    Clock::time_point nextBegins = Clock::now();
    std::size_t next = 0;
    // An index into pending, not a descriptor; -1 while none has connected.
    int connected = -1;
    bool timedOut = false;
    while (connected < 0 && !abort_.aborted()) {
        // The next address begins when the attempts under way have had their
        // moment, or at once when none is under way.
        if (next < addresses.size() && (pending.empty() || Clock::now() >= nextBegins)) {
            const NetAddress& address = addresses[next++];
            const int made = NewSocket(address.family);
            const int error = made < 0 ? lastError_ : beginConnect(made, address, port);
            if (error == 0) {
                connected = static_cast<int>(pending.size());
                pending.push_back({made, address});
            } else if (error == EINPROGRESS) {
                pending.push_back({made, address});
                nextBegins = Clock::now() + std::chrono::milliseconds(kAttemptDelay);
            } else {
                failed({made, address}, error);
            }
            // Back to the loop's test: a connect that succeeded at once ends the race, and one
            // that failed at once lets the next address begin if none is under way.
            continue;
        }
        // No attempt is under way and no address is left: all have failed.
        if (pending.empty()) break;
        if (Clock::now() >= deadline) {
            timedOut = true;
            break;
        }
        std::vector<pollfd> waits;
        for (const Attempt& a : pending) waits.push_back({a.socket, POLLOUT, 0});
        // With 10 seconds to the deadline and 200 milliseconds to the next address, poll waits 200
        // milliseconds; with no address left it waits for the deadline.
        const int limit =
            millisecondsUntil(next < addresses.size() ? std::min(deadline, nextBegins) : deadline);
        // A signal is no failure: revents are then still zero, and all attempts stay under way.
        if (::poll(waits.data(), waits.size(), limit) < 0 && errno != EINTR) {
            lastError_ = errno;
            break;
        }
        // Leaves before the results are read, so that a stop is not traced as failed attempts.
        if (abort_.aborted()) break;
        std::vector<Attempt> going;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            if (!waits[i].revents) {
                going.push_back(pending[i]);
            } else if (const int error = connectResult(pending[i].socket); error == 0 && connected < 0) {
                // The index counts in going, which replaces pending below. If A failed and B
                // connected, B was at 1 in pending but is at 0 in going.
                connected = static_cast<int>(going.size());
                going.push_back(pending[i]);
            } else if (error != 0) {
                failed(pending[i], error);
                // A failed attempt lets the next address begin at once.
                nextBegins = Clock::now();
            } else {
                // This one connected in the same round as the winner; it is kept so that the loop
                // at the end closes it.
                going.push_back(pending[i]);
            }
        }
        pending = std::move(going);
    }
    // The attempts still under way lost, or all ran out of time.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (static_cast<int>(i) == connected) continue;
        if (timedOut)
            failed(pending[i], ETIMEDOUT);
        else
            CloseSocket(pending[i].socket);
    }
    if (connected < 0) {
        if (timedOut)
            throw ETcpIpError("Connecting to " + serverName() + " timed out after " +
                              durationText(ConnectTimeout));
        return;
    }
    socket = pending[static_cast<std::size_t>(connected)].socket;
    address_ = pending[static_cast<std::size_t>(connected)].address;
    // Without this, a receive with no data yet would fail at once with EAGAIN and be reported as a
    // time limit run out. The two limits below work only on a blocking socket.
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags >= 0) ::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK);
    // Short commands leave at once instead of waiting for the server to acknowledge earlier data;
    // flush already joins small pieces.
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setTimeLimit(socket, SO_RCVTIMEO, TransferTimeout);
    setTimeLimit(socket, SO_SNDTIMEO, TransferTimeout);
    trace("Opened output socket " + target(address_) + " successfully; ID " + std::to_string(socket),
          tlSocket);
}

NetAddress T_TcpIp::localAddress() const {
    if (socket_ == -1) return {};
    sockaddr_storage local{};
    socklen_t size = sizeof local;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &size) != 0) return {};
    return fromSocketAddress(reinterpret_cast<const sockaddr*>(&local));
}

TSocketState T_TcpIp::SocketState(int socket) {
    if (socket == -1) return ssNone;
    // Only the success of the call counts. The address is not used, so it does no harm that an
    // IPv6 peer is cut to this size.
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) == 0) return ssConnected;
    return errno == ENOTCONN ? ssNotConnected : ssFailed;
}

void T_TcpIp::CloseSocket(int& socket) {
    if (socket == -1) return;
    // ConnectSocket also closes its losing attempts here; those must not clear the buffers and the
    // TLS channel, which belong to socket_.
    if (socket == socket_) {
        outgoing_.clear();
        inputAt_ = inputEnd_ = 0;
        // The TLS channel is ended while the descriptor it was built on is still open.
        if (tls_) tls_->close();
        tls_.reset();
    }
    // Released before the close: afterwards the system may give the same number to another file,
    // and a stop would reach that one.
    abort_.release(socket);
    ::close(socket);
    trace("Closed socket ID " + std::to_string(socket), tlSocket);
    socket = -1;
}

bool T_TcpIp::AtEndOfStream(int socket) {
    // The system may still name the peer after the server has closed its side, so the end that a
    // receive found is remembered in endOfStream_.
    return endOfStream_ || SocketState(socket) != ssConnected;
}

int T_TcpIp::receiveFromSocket(int socket, char* buffer, int size) {
    // The server cannot answer a command that still waits in outgoing_, so each receive writes it
    // out first.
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
    // This is how a blocking receive reports that SO_RCVTIMEO ran out. The stream is not marked as
    // ended.
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        throw ETcpIpError("The server " + serverName() + " did not answer within " +
                          durationText(TransferTimeout));
    // Both an orderly end (0) and an error (below 0) end the stream, which stops the loops in
    // Execute and ReceiveLine.
    endOfStream_ = true;
    return static_cast<int>(count);
}

int T_TcpIp::ReceiveBytes(int socket, char* buffer, int size) {
    std::string own;
    // Without a buffer the bytes are received and thrown away; the count is still returned.
    if (!buffer) {
        own.resize(static_cast<std::size_t>(size));
        buffer = own.data();
    }
    // The rest of ReceiveLine's read-ahead goes first, or bytes would be lost or out of order.
    // With 10 bytes left and a size of 4096 it returns 10 and does not wait for more.
    if (socket == socket_ && inputAt_ < inputEnd_) {
        const std::size_t count = std::min(inputEnd_ - inputAt_, static_cast<std::size_t>(size));
        input_.copy(buffer, count, inputAt_);
        inputAt_ += count;
        return static_cast<int>(count);
    }
    return receiveFromSocket(socket, buffer, size);
}

// Returns the line without its end: "250 OK\r\n" gives "250 OK", also when it comes in two
// receives. None means that the stream ended before a line feed; a part received until then is
// dropped.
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
        // Steps over the line feed, so the next call starts at the following line. Without one,
        // all input is used up and the loop receives again.
        inputAt_ = std::size_t(stop - input_.data()) + (lf ? 1 : 0);
        if (lf) return line;
        // The line goes on in the next receive, unless the stream ended.
        if (AtEndOfStream(socket)) return std::nullopt;
    }
}

void T_TcpIp::SendBytes(int socket, const char* bytes, std::size_t length) {
    outgoing_.append(bytes, length);
    // Smaller amounts wait for a later flush, at the latest the one before the next receive from
    // the socket.
    if (outgoing_.size() >= kSendChunk) flush(socket);
}

void T_TcpIp::SendText(int socket, std::string_view text) {
    SendBytes(socket, text.data(), text.size());
}

void T_TcpIp::sendTextLine(int socket, std::string_view prefix, std::string_view text) {
    outgoing_.append(prefix).append(text).append("\r\n", 2);
    if (outgoing_.size() >= kSendChunk) flush(socket);
}

// Writes everything gathered, going on after a partial send: of 100 bytes with 60 taken, the next
// send starts at 60. MSG_NOSIGNAL makes a broken connection an error here instead of a signal that
// would end the program.
bool T_TcpIp::flush(int socket) {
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
            // Cleared before the throw, or a later flush would send from the beginning again,
            // including the part the server already has.
            outgoing_.clear();
            throw ETcpIpError("Sending to " + serverName() + " timed out after " +
                              durationText(TransferTimeout));
        } else {
            // A failed send is not raised: the broken connection shows on the next receive.
            outgoing_.clear();
            return false;
        }
    }
    outgoing_.clear();
    return true;
}

void T_TcpIp::setReceiveTimeLimit(int milliseconds) {
    // Holds for this connection only; the next one starts with TransferTimeout again.
    if (socket_ >= 0) setTimeLimit(socket_, SO_RCVTIMEO, milliseconds);
}

void T_TcpIp::WriteCommand(const std::string& line) {
    std::string safe = line;
    // A line break inside the text would end the command early and make the rest a command of its
    // own, so CR and LF each become a space.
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
    // Ends when a receive finds the end of the stream or an error. A time limit that runs out
    // throws instead, and incoming_ keeps what came until then.
    while (!AtEndOfStream(socket_)) {
        const int count = ReceiveBytes(socket_, buffer.data(), kReceiveBufferSize);
        if (count > 0) incoming_.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

}  // namespace qc::transport
