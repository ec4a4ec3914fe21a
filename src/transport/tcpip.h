#pragma once
// The mail components: one TCP connection (T_TcpIp), the SMTP dialogue over it
// (T_SMTP), the RFC 822 message writer (T_MailNews, T_Mail) and the MIME
// multipart writer (T_Mime). Every call blocks on the caller's thread; failures
// are raised as the exceptions below.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "transport/file_error.h"
#include "transport/ip_misc.h"
#include "transport/smtp_extensions.h"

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

// The server refused a step of the dialogue; the message is its reply text.
class EProtocolError : public ETcpIpError {
public:
    EProtocolError(const std::string& message, std::int16_t replyCode, std::string protocol)
        : ETcpIpError(message), ReplyCode(replyCode), Protocol(std::move(protocol)) {}
    std::int16_t ReplyCode;
    std::string Protocol;
};

// An address the server cannot take: one with characters outside ASCII, when
// the server does not announce SMTPUTF8.
class EAddressError : public ETcpIpError {
public:
    using ETcpIpError::ETcpIpError;
};

// A reply that does not start with a number: "'%s' is not a valid integer value".
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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

    // Host name or dotted address; "host:port" uses that port instead of Port.
    std::string Hostname;
    TTraceProc OnTrace;
    std::uint16_t Port = 0;
    // Time limits in milliseconds.
    int ConnectTimeout = 30000;
    int TransferTimeout = 120000;

    int Socket() const { return socket_; }
    IpAddress Address() const { return address_; }
    bool EndOfStream() const { return endOfStream_; }
    bool Connected() const { return connected_; }
    // This side's address of the open connection; kNoAddress when there is none.
    IpAddress LocalAddress() const;
    // What the base Execute read.
    const std::string& Incoming() const { return incoming_; }

    virtual void OpenConnection(int& socket, std::uint16_t port, IpAddress address);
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
    // for an answer given under TLS.
    void StartTls();
    bool Encrypted() const { return tls_ != nullptr; }
    // "TLS 1.3", or empty on a plain connection.
    std::string TlsVersion() const;
    // Ends the connection from any thread: a read or write that waits on it
    // returns at once. The socket itself is closed by its owner's Disconnect.
    void Interrupt();
    // Whether the server sent something (or closed) that no reply read yet:
    // between two commands a server that keeps quiet says nothing.
    bool PeerSpoke();

    int NewSocket();
    void ConnectSocket(int& socket, std::uint16_t port, IpAddress address);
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
    void SendTextLine(int socket, std::string_view prefix, std::string_view text);
    // Writes what the buffer holds.
    void Flush(int socket);

    // The host part of Hostname and the port in use.
    std::string HostPart() const;
    std::uint16_t EffectivePort() const;
    // "host:port" as the messages name the server.
    std::string ServerName() const;

protected:
    void Trace(const std::string& s, TTraceLevel level) const;
    // One receive on the socket, with trace; sets EndOfStream when it gets nothing.
    int ReceiveFromSocket(int socket, char* buffer, int size);
    // Sends the line as WriteCommand does; the trace shows only `shown`.
    void WriteSecret(const std::string& line, const std::string& shown);

private:
    int socket_ = -1;
    IpAddress address_ = kNoAddress;
    bool endOfStream_ = false;
    bool connected_ = false;
    int lastError_ = 0;
    std::atomic<int> liveSocket_{-1};  // the socket, for Interrupt from another thread
    std::unique_ptr<TlsChannel> tls_;
    std::string incoming_;
    std::string outgoing_;
    std::string input_;  // the read-ahead buffer: its bytes from inputAt_ to inputEnd_ are unread
    std::size_t inputAt_ = 0;
    std::size_t inputEnd_ = 0;
};

// How the connection to the SMTP server is protected.
enum TSecurity {
    secAutomatic = 0,    // TLS from the first byte on port 465, else STARTTLS when offered
    secStartTls = 1,     // STARTTLS, and an error when the server does not offer it
    secImplicitTls = 2,  // TLS from the first byte (RFC 8314)
    secNone = 3,         // never encrypted
};

// A login may go over a plain connection only to this machine itself.
bool plain_login_allowed(IpAddress address);

class T_SMTP : public T_TcpIp {
public:
    T_SMTP();

    TSecurity Security = secAutomatic;
    // The login name; empty means no login.
    std::string User;
    // Gives the password when a login is about to be sent, and only then. The
    // password goes to no trace and into no error text.
    std::function<std::string()> OnPassword;
    bool LoggedIn() const { return loggedIn_; }

    std::string EnvelopeSender;
    // The greeting argument: this host's fully qualified name, else the
    // address literal of the connection's own address ("[127.0.0.1]").
    std::string HeloName;
    std::int32_t ReplyCode = 0;
    std::string ReplyText;
    // The text of every line of the last reply, after its code and separator.
    std::vector<std::string> ReplyLines;
    std::vector<std::string> EnvelopeRecipients;
    // The message lines without line ends; a line that starts with "." goes
    // out with the dot doubled, so the server receives it as written.
    std::vector<std::string> MessageLines;
    // What the server announced in its reply to EHLO; empty after HELO.
    SmtpExtensions Extensions;

    bool HasExtension(std::string_view keyword) const { return Extensions.Has(keyword); }
    std::vector<std::string> ExtensionParameters(std::string_view keyword) const {
        return Extensions.Parameters(keyword);
    }

    // Mails over one session: with KeepSession a mail's transaction follows
    // the previous one on the same connection (RSET first after a refused
    // one). A new connection is opened for the first mail, after
    // MailsPerSession mails, when the connection settings changed and when
    // the server closed the session or announced its end (421); a mail that
    // finds the kept session ended before the server took its data goes once
    // more over a new connection, so it is neither lost nor sent twice.
    bool KeepSession = false;
    int MailsPerSession = 100;
    // Whether a kept session is open.
    bool SessionOpen() const { return sessionOpen_; }
    // QUIT and close a kept session (only close one that failed); nothing
    // when none is open.
    void EndSession();

    // One mail: without KeepSession the session (greeting, EHLO), the
    // transaction (MAIL FROM, RCPT TO, DATA, the lines and "."), then QUIT
    // and close; with it, the transaction over the kept session. A refusal
    // raises the protocol error and leaves the connection open until the
    // next Connect or Disconnect (or, kept, for the next mail after RSET).
    void Execute() override;
    void ReadReply();

    // The steps of Execute, for a caller that keeps the session between mails.
    // Connects (TLS from the first byte on port 465 or when chosen), reads the
    // greeting and greets (Greet); then STARTTLS with a fresh EHLO when
    // offered or required, and the login when a user is given.
    void OpenSession();
    // EHLO, and HELO when the server refuses EHLO with a 5xx reply; fills
    // HeloName and Extensions. Raises the protocol error on any other refusal.
    void Greet();
    // MAIL FROM, RCPT TO, DATA and the message over the open session. When
    // the server announces PIPELINING (RFC 2920) the three commands go as one
    // group and their replies are read in order, each with its meaning.
    void Transfer();
    // QUIT and close; the mail has been taken by then, so a server that
    // closes or stalls instead of answering changes nothing.
    void Quit();

private:
    void SendMessageLine(std::string_view line);
    // Checks the envelope addresses against SMTPUTF8; true when the mail needs it.
    bool NeedsUtf8();
    // The protocol error of the last reply.
    EProtocolError ProtocolError() const;
    [[noreturn]] void RaiseProtocolError() const;
    bool ImplicitTls() const;
    void Login();
    void LoginStep(const std::string& line, const std::string& shown, int expected);

    // What a kept session was opened for: another server, port, security or
    // user needs a session of its own.
    std::string SessionKey() const;
    void OpenKeptSession();
    // The transaction over a kept session; false when the session turned out
    // to have ended before the server took the mail's data.
    bool TransferKept(bool reused);

    bool loggedIn_ = false;
    bool sessionOpen_ = false;
    std::string sessionKey_;
    int mailsInSession_ = 0;
    // A transaction was begun and not completed: RSET before the next one.
    bool transactionOpen_ = false;
    // The final "." went out: from then on the server may have taken the mail.
    bool dataEnded_ = false;
};

class T_Mime;

class T_MailNews {
public:
    virtual ~T_MailNews() = default;

    std::string Sender;
    std::string From;
    std::vector<std::string> Body;
    // Whole extra header lines ("X-Priority: 3"), written after the fixed ones.
    std::vector<std::string> Header;
    std::string Subject;
    std::string References;
    std::string ReplyTo;
    std::vector<std::string> ComposedLines;

    // Appends the composed message to ComposedLines.
    virtual void Execute();

protected:
    // Where the composed message stands after Execute.
    virtual std::vector<std::string>& ComposedMessage() { return ComposedLines; }

private:
    friend class T_Mime;
    // The MIME writer lends its multipart body: composing moves the lines
    // instead of copying them, and the writer puts back what it needs.
    bool bodyLent_ = false;
};

class T_Mail : public T_MailNews {
public:
    T_SMTP* SMTP = nullptr;
    bool Disclose_Receipts = false;
    std::vector<std::string> Recipients;
    std::vector<std::string> CC;
    std::vector<std::string> BCC;

    // Composes the mail and delivers it through SMTP.
    void Execute() override;

protected:
    std::vector<std::string>& ComposedMessage() override;
};

enum TPartEncoding { peBase64 = 0, peQuotedPrintable = 1 };

struct T_Attachment {
    std::string ContentType;
    std::string Disposition;
    std::string Data;
    std::vector<std::string> Lines;
    TPartEncoding Encoding = peBase64;
};

class T_Mime {
public:
    T_Mime() = default;
    ~T_Mime();
    T_Mime(const T_Mime&) = delete;
    T_Mime& operator=(const T_Mime&) = delete;

    T_MailNews* Mail = nullptr;
    std::string Boundary;
    std::vector<T_Attachment> Attachments;

    void ClearAttachments();
    // Reads the whole file now; EFileError "Cannot open file %s" when it cannot.
    int AddAttachment(const std::string& path);
    int AddTextPart(const std::vector<std::string>& lines);
    int AddTextPart(std::vector<std::string>&& lines);
    void DeleteAttachment(int index);
    // Rewrites Mail into a multipart/mixed message and sends it.
    void Execute();
    // The lines of a mail that went out: the next Execute writes its lines
    // into their storage instead of allocating each line anew (what they
    // hold does not matter).
    void ReuseLines(std::vector<std::string>&& spent);

private:
    std::vector<std::string> spare_;
    // The byte buffers of cleared file parts, which the next AddAttachment
    // reads into; Execute lets go of those left over.
    std::vector<std::string> spareData_;
};

}  // namespace qc::transport
