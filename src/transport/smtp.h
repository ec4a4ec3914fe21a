#pragma once
// T_SMTP: the dialogue of RFC 5321 over a T_TcpIp connection, one session a
// mail or a session kept between mails, with STARTTLS and the login. Refusals
// are raised as EProtocolError, addresses the server cannot take as
// EAddressError.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "transport/mime_part.h"
#include "transport/smtp_extensions.h"
#include "transport/smtp_sasl.h"
#include "transport/tcp_connection.h"

namespace qc::transport {

// The server refused a step of the dialogue; the message is its reply text.
class EProtocolError : public ETcpIpError {
public:
    EProtocolError(const std::string& message, std::int16_t replyCode, std::string protocol,
                   std::string command = {})
        : ETcpIpError(message),
          ReplyCode(replyCode),
          Protocol(std::move(protocol)),
          Command(std::move(command)) {}
    std::int16_t ReplyCode;
    std::string Protocol;
    // The command the reply answered ("MAIL", "RCPT", "DATA", "." for the end
    // of the data), empty for the greeting.
    std::string Command;
};

// The server refused the login. WrongPassword: it refused the password
// itself (535, RFC 4954), where a 535 that says logins by password are
// switched off for the account is no wrong password.
class ELoginRefused : public EProtocolError {
public:
    ELoginRefused(const std::string& message, std::int16_t replyCode, bool wrongPassword, std::string reply)
        : EProtocolError(message, replyCode, "SMTP"), WrongPassword(wrongPassword), Reply(std::move(reply)) {}
    bool WrongPassword;
    std::string Reply;  // "535 5.7.8 Authentication credentials invalid"
};

// An address the server cannot take: one with characters outside ASCII, when
// the server does not announce SMTPUTF8.
class EAddressError : public ETcpIpError {
public:
    using ETcpIpError::ETcpIpError;
};

// A mail withdrawn before the server was asked to take its data: nothing of
// it was taken.
class EMailWithdrawn : public std::runtime_error {
public:
    EMailWithdrawn() : std::runtime_error("The mail was withdrawn before its data") {}
};

// The mail before this one, whose "." went with this mail's envelope, was
// not taken: this mail did not go and the session has ended.
class EHeldEndFailed : public std::runtime_error {
public:
    EHeldEndFailed() : std::runtime_error("The previous mail was not taken") {}
};

// A reply that does not start with a number: "'%s' is not a valid integer value".
// In the dialogue of a mail with a connection of its own, a connection that
// ends where a reply was due counts as the empty reply.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The connection ended where a reply was due (outside the dialogue of a mail
// with a connection of its own, which raises EConvertError for it).
class EConnectionClosed : public ETcpIpError {
public:
    EConnectionClosed() : ETcpIpError("The server closed the connection") {}
};

// How the connection to the SMTP server is protected.
enum TSecurity {
    secAutomatic = 0,    // TLS from the first byte on port 465, else STARTTLS when offered
    secStartTls = 1,     // STARTTLS, and an error when the server does not offer it
    secImplicitTls = 2,  // TLS from the first byte (RFC 8314)
    secNone = 3,         // never encrypted
};

// A login may go over a plain connection only to this machine itself.
bool plainLoginAllowed(const NetAddress& address);

// Where a session stands. Held ends and pipelined groups are states too, so
// what may follow (RSET, a retry over a new session, the held ".") is read
// from here alone.
enum class SmtpState {
    Ended,          // no connection: none yet, or the session closed
    Connected,      // the connection is open, the greeting not yet answered
    Greeted,        // EHLO (or HELO) answered over a plain connection
    Secured,        // the same over TLS, from the first byte or after STARTTLS
    Authenticated,  // the login was taken
    InTransaction,  // a mail's envelope is going or answered; left after a refusal, for RSET
    Data,           // the server waits for the message (354) and its lines go
    EndHeld,        // the lines went; their final "." waits to lead the next mail's group
    EndSent,        // the final "." went: from then on the server may have taken the mail
};

class T_SMTP : public T_TcpIp {
public:
    T_SMTP();

    TSecurity Security = secAutomatic;
    // The login name; empty means no login.
    std::string User;
    // Gives the password when a login is about to be sent, and only then. The
    // password goes to no trace and into no error text.
    std::function<std::string()> OnPassword;
    // Told how each login that sent a password ended: taken (true), or the
    // password refused (false, with the server's reply). Not told of a login
    // that failed otherwise.
    std::function<void(bool taken, const std::string& reply)> OnLoginEnd;
    // The login signs in with the provider: OnToken gives the access token
    // in place of the password when a login is about to be sent, a fresh one
    // when asked after the server refused the last. Like the password it goes
    // to no trace and into no error text.
    bool TokenLogin = false;
    std::function<std::string(bool fresh)> OnToken;
    // Whether the last session opened was logged in.
    bool loggedIn() const { return loggedIn_; }
    SmtpState state() const { return state_; }
    // Told of each session whose certificate was taken for encryption only
    // (Automatic security without a login, and a certificate that did not verify).
    std::function<void()> OnCertificateNotVerified;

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

    bool hasExtension(std::string_view keyword) const { return Extensions.has(keyword); }
    std::vector<std::string> extensionParameters(std::string_view keyword) const {
        return Extensions.parameters(keyword);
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
    // Another mail follows at once on this session. With PIPELINING the
    // final "." of this one is then held back and goes in the same write as
    // the next mail's MAIL FROM, RCPT TO and DATA (RFC 2920), so that a mail
    // costs one round trip; its reply is still read first, in order. It
    // holds for the next Execute only.
    bool HoldEnd = false;
    // The last mail's data went out without its final ".": the next Execute
    // sends it first, or sendHeldEnd alone; endSession closes the connection
    // without it, so that mail is not sent.
    bool endHeld() const { return state_ == SmtpState::EndHeld; }
    // Sends the held "." alone and reads its reply; raises its refusal as
    // the error of that mail. Nothing when no end is held.
    void sendHeldEnd();
    // Sends the held "." alone for a mail that was to carry it and failed or
    // sent nothing first; its outcome goes to OnHeldEnd as if carried.
    void carryHeldEnd();
    // Called on the held mail's outcome, once the reply to its "." was read
    // before the next mail's replies: null when the server took it, else its
    // error. A failure of the held mail ends the session and the next mail
    // leaves with EHeldEndFailed, unsent. An error raised here leaves the
    // next mail the same way, unsent.
    std::function<void(std::exception_ptr)> OnHeldEnd;
    // Asked once a mail, before the server is asked to take its data (DATA,
    // or with PIPELINING the group): false withdraws the mail, which then
    // leaves with EMailWithdrawn. A kept session stays open for the next
    // mail (RSET first); without one the session ends with QUIT. Not asked
    // for a mail that carries a held end.
    std::function<bool()> MayGoOn;
    // Called once the server waits for a mail's data, before any of it goes.
    // An error raised here ends the session with nothing of the data sent
    // and leaves the mail with it.
    std::function<void()> OnDataBegins;
    // Without KeepSession: opens the next mail's connection before its lines
    // are written, so that the server's greeting is on its way meanwhile;
    // that mail's session goes on from it. A failure to connect is kept and
    // raised there, after any error of writing the lines. Nothing with
    // KeepSession; a kept session never takes such a connection.
    void connectAhead();
    // Whether a kept session is open.
    bool sessionOpen() const { return sessionOpen_; }
    // The reply to the end of the data may take this long (RFC 5321
    // 4.5.3.2.6): the server may be delivering meanwhile.
    int EndOfDataTimeout = 600000;
    // A mail's final "." went out and no reply to it was read: the server
    // may have delivered it or not. Set until the next mail or held end.
    bool endUnanswered() const { return endUnanswered_; }
    // Any thread: a number for the end of data whose reply is awaited now,
    // the same for as long as it is awaited; 0 when none is.
    std::uint64_t awaitedEnd() const { return awaitedEnd_.load(std::memory_order_relaxed); }
    // QUIT and close a kept session (only close one that failed); nothing
    // when none is open.
    void endSession();

    // One mail: without KeepSession the session (greeting, EHLO), the
    // transaction (MAIL FROM, RCPT TO, DATA, the lines and "."), then QUIT
    // and close; with it, the transaction over the kept session. A refusal
    // raises the protocol error and leaves the connection open until the
    // next Connect or Disconnect (or, kept, for the next mail after RSET).
    void Execute() override;
    // Execute for one composed mail: its envelope, and its lines as the
    // writer writes them from its tree, in place of EnvelopeRecipients and
    // MessageLines; its sender unless EnvelopeSender names one.
    void send(const ComposedMail& mail);
    void ReadReply();

    // The steps of Execute, for a caller that keeps the session between mails.
    // Connects (TLS from the first byte on port 465 or when chosen), reads the
    // greeting and greets (greet): a greeting that refuses the session (554,
    // RFC 5321 3.1) gets only QUIT and is raised as the protocol error; then STARTTLS with a fresh EHLO when
    // offered or required, and the login when a user is given.
    void openSession();
    // EHLO, and HELO when the server refuses EHLO with a 5xx reply; fills
    // HeloName and Extensions. Raises the protocol error on any other refusal.
    void greet();
    // MAIL FROM, RCPT TO, DATA and the message over the open session. When
    // the server announces PIPELINING (RFC 2920) the three commands go as one
    // group and their replies are read in order, each with its meaning.
    void transfer();
    // QUIT and close; the mail has been taken by then, so a server that
    // closes or stalls instead of answering changes nothing. Its answer is
    // awaited a few seconds at most.
    void quit();
    // Closes the connection: the session has ended.
    void Disconnect() override;

private:
    // The one place the state changes.
    void setState(SmtpState next) { state_ = next; }
    // The state between two mails: greeted, secured or authenticated.
    SmtpState readyState() const;
    bool inTransaction() const;
    // transfer with HoldEnd as the running Execute found it.
    void transfer(bool holdEnd);
    void sendMessageLine(std::string_view line);
    // The protocol error of the last reply; the command names the step it answered.
    EProtocolError protocolError(const char* command) const;
    [[noreturn]] void raiseProtocolError(const char* command) const;
    bool implicitTls() const;
    // The login with the mechanism chosen from the server's AUTH list, its
    // secret from the callbacks above, which serve as its LoginCredentials.
    void login();
    // Plays the mechanism's messages: true when the server took the login
    // (235), else the last reply is the refusal.
    bool authenticate(const SaslMechanism& mechanism, std::string_view secret);
    void loginWithPassword(const SaslMechanism& mechanism, LoginCredentials& credentials);
    void loginWithToken(const SaslMechanism& mechanism, LoginCredentials& credentials);

    // What a kept session was opened for: another server, port, security or
    // user needs a session of its own.
    std::string sessionKey() const;
    void openKeptSession();
    // The transaction over a kept session; false when the session turned out
    // to have ended before the server took the mail's data.
    bool transferKept(bool reused, bool holdEnd);

    // The mail send runs Execute for, in place of the fields above; null outside send.
    const ComposedMail* sendingMail_ = nullptr;
    // The mail's envelope sender and recipients, addresses alone.
    std::string envelopeSender() const;
    std::vector<std::string> envelopeRecipients() const;
    void sendMessage();

    SmtpState state_ = SmtpState::Ended;
    bool loggedIn_ = false;
    // Execute runs a mail over a connection of its own, whose dialogue reads
    // an ended connection as the empty reply.
    bool ownConnection_ = false;
    // connectAhead opened the connection (or failed to, as connectFailure_ tells).
    bool connectedAhead_ = false;
    std::exception_ptr connectFailure_;
    bool sessionOpen_ = false;
    std::string sessionKey_;
    int mailsInSession_ = 0;
    // Reads the reply to the held "." sent with this mail's envelope (unless
    // sending it failed already) and reports it to OnHeldEnd.
    void settleHeldEnd(std::exception_ptr failure = nullptr);
    // The session is of no further use: the connection closes, nothing more sent.
    void dropSession();
    // The final "." of a mail (withMore: the next mail's commands follow it
    // in the same write), and the reply to it within EndOfDataTimeout.
    void writeEnd(bool withMore = false);
    void readEndReply();
    bool endUnanswered_ = false;
    std::uint64_t endsWritten_ = 0;
    std::atomic<std::uint64_t> awaitedEnd_ = 0;
    // The server ended the session (421): QUIT on a connection still open, then close.
    void closeSession();
};

}  // namespace qc::transport
