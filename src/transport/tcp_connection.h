#pragma once
// T_TcpIp: one blocking TCP connection to a server (TLS on request), with
// time limits, buffered writes and read-ahead lines. Failures are raised as
// ETcpIpError and ESocketError. A server name with several addresses, IPv6
// and IPv4, has them tried in turn, each a moment after the one before, and
// the first to answer taken (RFC 8305).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "transport/certificate_trust.h"
#include "transport/connection_abort.h"
#include "transport/ip_misc.h"

namespace qc::transport {

// Host not found, or a connect, receive or send that ran out of time.
class ETcpIpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The socket could not be created or connected.
class ESocketError : public ETcpIpError {
public:
    ESocketError(const std::string& message, std::int16_t errorCode)
        : ETcpIpError(message), ErrorCode(errorCode) {}
    std::int16_t ErrorCode;
};

enum TTraceLevel { tlCommand = 0, tlReply = 1, tlSocket = 2 };
using TTraceProc = std::function<void(const std::string& s, TTraceLevel level)>;

enum TSocketState { ssNone = 0, ssNotConnected = 1, ssConnected = 2, ssFailed = 3 };

class TlsChannel;

class T_TcpIp {
public:
    T_TcpIp();
    virtual ~T_TcpIp();
    T_TcpIp(const T_TcpIp&) = delete;
    T_TcpIp& operator=(const T_TcpIp&) = delete;

    // Host name, dotted IPv4 or IPv6 address; "host:port" and "[2001:db8::1]:587"
    // use that port instead of Port.
    std::string Hostname;
    TTraceProc OnTrace;
    std::uint16_t Port = 0;
    // Time limits in milliseconds.
    int ConnectTimeout = 30000;
    int TransferTimeout = 120000;
    // The addresses of a host name in the order to try them; empty when there
    // are none. Unset: the system's resolver (lookupAddresses).
    std::function<std::vector<NetAddress>(const std::string& host)> Resolve;
    // An attempt that has not connected within this time lets the next address begin.
    static constexpr int kAttemptDelay = 250;
    // The file of the certificates the person chose to trust, read at each
    // handshake (a bare name resolves against the working directory); empty: none.
    std::string TrustFile;

    int Socket() const { return socket_; }
    // The address connected to last; none before the first connection.
    NetAddress Address() const { return address_; }
    bool EndOfStream() const { return endOfStream_; }
    bool Connected() const { return connected_; }
    // This side's address of the open connection; none when there is none.
    NetAddress localAddress() const;
    // What the base Execute read.
    const std::string& Incoming() const { return incoming_; }

    virtual void OpenConnection(int& socket, std::uint16_t port, const std::vector<NetAddress>& addresses);
    // Connects and reads everything the server sends into Incoming.
    virtual void Execute();
    // Sends the line and CR LF (a CR or LF inside the line goes as a blank).
    virtual void WriteCommand(const std::string& line);
    virtual void Connect();
    virtual void Disconnect();
    virtual bool AtEndOfStream(int socket);

    // Runs the TLS handshake on the open connection (ETlsError when it
    // fails); from then on every read and write is encrypted. Bytes the
    // server sent ahead of the handshake are dropped, so none of them can pass
    // for an answer given under TLS. The certificate must verify or be the one
    // TrustFile trusts for the server (ECertificateError), or, not verifiedOnly,
    // is taken for encryption only.
    void startTls(bool verifiedOnly = true);
    bool encrypted() const { return tls_ != nullptr; }
    // How the certificate of an encrypted connection was taken.
    CertificateStatus certificateStatus() const;
    // "TLS 1.3", or empty on a plain connection.
    std::string tlsVersion() const;
    // Whether the server sent something (or closed) that no reply read yet:
    // between two commands a server that keeps quiet says nothing.
    bool peerSpoke();

    // From any thread: ends the connection at once, with nothing more sent; a
    // connect, send or receive that waits returns and the dialogue fails. Until
    // resetAbort no new connection opens ("Sending to host:port was stopped").
    void abort();
    void resetAbort();
    bool stopped() const { return abort_.aborted(); }

    int NewSocket(NetAddress::Family family = NetAddress::V4);
    // The socket variable receives the connection of the first address to
    // answer (-1 when none did), with trace; the others are closed.
    void ConnectSocket(int& socket, std::uint16_t port, const std::vector<NetAddress>& addresses);
    TSocketState SocketState(int socket);
    void CloseSocket(int& socket);
    // Up to size bytes (buffer may be null): what a line read took ahead, else
    // one receive; 0 at the end of the stream.
    int ReceiveBytes(int socket, char* buffer, int size);
    // One line without its CR and LF; nothing when the stream ends first. Lines
    // are read ahead in large receives; a new connection starts empty.
    std::optional<std::string> ReceiveLine(int socket);
    // Bytes go out through a buffer that is written in large sends and before
    // every receive; each real send is traced.
    void SendBytes(int socket, const char* bytes, std::size_t length);
    void SendText(int socket, std::string_view text);
    // SendText of prefix, text and CR LF, as one addition to the buffer.
    void sendTextLine(int socket, std::string_view prefix, std::string_view text);
    // Writes what the buffer holds; false when the connection took not all of it.
    bool flush(int socket);
    // The open connection's receive time limit from now on.
    void setReceiveTimeLimit(int milliseconds);

    // The host part of Hostname (an IPv6 address without its brackets) and the port in use.
    std::string hostPart() const;
    std::uint16_t effectivePort() const;
    // "host:port" as the messages name the server ("[2001:db8::1]:587").
    std::string serverName() const;

protected:
    void trace(const std::string& s, TTraceLevel level) const;
    // One receive on the socket, with trace; sets EndOfStream when it gets nothing.
    int receiveFromSocket(int socket, char* buffer, int size);
    // Sends the line as WriteCommand does; the trace shows only `shown`.
    void writeSecret(const std::string& line, const std::string& shown);

private:
    int socket_ = -1;
    NetAddress address_;
    bool endOfStream_ = false;
    bool connected_ = false;
    int lastError_ = 0;
    ConnectionAbort abort_;
    std::unique_ptr<TlsChannel> tls_;
    std::string incoming_;
    std::string outgoing_;
    std::string input_;  // the read-ahead buffer: its bytes from inputAt_ to inputEnd_ are unread
    std::size_t inputAt_ = 0;
    std::size_t inputEnd_ = 0;
};

}  // namespace qc::transport
