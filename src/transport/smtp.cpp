// The SMTP dialogue for one mail (RFC 5321).
#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <sys/socket.h>
#include <sys/time.h>

#include "transport/address_header.h"
#include "transport/encoded_words.h"
#include "transport/scope_end.h"
#include "transport/smtp.h"

namespace qc::transport {

namespace {

// How long the answer to QUIT is awaited at most.
constexpr int kQuitWaitMs = 5000;

}  // namespace

T_SMTP::T_SMTP() {
    Port = 25;
}

void T_SMTP::Disconnect() {
    T_TcpIp::Disconnect();
    setState(SmtpState::Ended);
}

SmtpState T_SMTP::readyState() const {
    if (loggedIn_) return SmtpState::Authenticated;
    return encrypted() ? SmtpState::Secured : SmtpState::Greeted;
}

bool T_SMTP::inTransaction() const {
    return state_ == SmtpState::InTransaction || state_ == SmtpState::Data || state_ == SmtpState::EndSent;
}

void T_SMTP::greet() {
    HeloName = greetingName(my_hostname(), localAddress());
    Extensions.clear();
    WriteCommand("EHLO " + HeloName);
    ReadReply();
    if (ReplyCode >= 500 && ReplyCode < 600) {
        // A server that does not know EHLO (RFC 5321 4.1.4) still takes HELO.
        // One that closed after refusing EHLO refused the session: its reason stands.
        const std::int32_t refusedCode = ReplyCode;
        const std::string refusedText = ReplyText;
        WriteCommand("HELO " + HeloName);
        try {
            ReadReply();
        } catch (const std::exception&) {
            if (!EndOfStream()) throw;
            ReplyCode = refusedCode;
            ReplyText = refusedText;
        }
        if (ReplyCode >= 300) raiseProtocolError("HELO");
        setState(readyState());
        return;
    }
    if (ReplyCode >= 300) raiseProtocolError("EHLO");
    Extensions.read(std::vector<std::string>(ReplyLines.begin() + 1, ReplyLines.end()));
    setState(readyState());
}

void T_SMTP::send(const ComposedMail& mail) {
    sendingMail_ = &mail;
    const AtScopeEnd reset([&] { sendingMail_ = nullptr; });
    Execute();
}

std::string T_SMTP::envelopeSender() const {
    // The envelope reads its fields as the header does: the first address of the sender.
    if (sendingMail_ && EnvelopeSender.empty()) return sendingMail_->envelopeSender;
    const std::vector<std::string> senders = headerAddresses(EnvelopeSender);
    return senders.empty() ? std::string() : senders.front();
}

std::vector<std::string> T_SMTP::envelopeRecipients() const {
    if (sendingMail_) return sendingMail_->envelopeRecipients;
    std::vector<std::string> recipients;
    for (const auto& recipient : EnvelopeRecipients)
        for (std::string& address : headerAddresses(recipient)) recipients.push_back(std::move(address));
    return recipients;
}

namespace {

// The addresses outside ASCII a mail holds: in its envelope, and in its header
// (a Reply-To or Sender), where an address stands as typed and nothing else
// is left outside ASCII.
std::vector<std::string> addressesOutsideAscii(const std::string& sender,
                                               const std::vector<std::string>& recipients,
                                               const std::vector<std::string>& lines,
                                               const ComposedMail* mail) {
    std::vector<std::string> found;
    if (!isAscii(sender)) found.push_back(sender);
    for (const auto& address : recipients)
        if (!isAscii(address)) found.push_back(address);
    if (mail) {
        // An address field, or a whole extra line ("List-Unsubscribe: <mailto:...>") after its name.
        for (const HeaderField& field : mail->message.headers) {
            if (isAscii(field.value)) continue;
            std::string_view value = field.value;
            if (field.kind == HeaderField::Kind::Line)
                value.remove_prefix(std::min(value.size(), value.find(':') + 1));
            else if (field.kind != HeaderField::Kind::Address)
                continue;
            for (std::string& address : headerAddresses(value))
                if (!isAscii(address)) found.push_back(std::move(address));
        }
        return found;
    }
    for (const auto& line : lines) {
        if (line.empty()) break;
        if (isAscii(line)) continue;
        // A folded line goes on with a blank; the first line starts with the field's name.
        const std::size_t colon = isBlank(line.front()) ? 0 : line.find(':') + 1;
        for (std::string& address : headerAddresses(std::string_view(line).substr(colon)))
            if (!isAscii(address)) found.push_back(std::move(address));
    }
    return found;
}

}  // namespace

void T_SMTP::transfer() {
    transfer(false);
}

void T_SMTP::transfer(bool holdEnd) {
    const std::string sender = envelopeSender();
    const std::vector<std::string> recipients = envelopeRecipients();
    // An address outside ASCII goes as it stands, in UTF-8, and only to a
    // server that announces SMTPUTF8 (RFC 6531); no server is asked otherwise.
    const std::vector<std::string> wide =
        addressesOutsideAscii(sender, recipients, MessageLines, sendingMail_);
    const bool utf8 = !wide.empty();
    if (utf8 && !hasExtension("SMTPUTF8"))
        throw EAddressError(
            "The server cannot deliver to an address with non-ASCII characters: " + wide.front() + ".");
    const std::string mailFrom = "MAIL FROM:<" + sender + (utf8 ? "> SMTPUTF8" : ">");
    // The previous mail's held "." leads this mail's group.
    const bool held = state_ == SmtpState::EndHeld;
    if (!held) setState(SmtpState::InTransaction);
    // 530 also answers a client that must start TLS first (RFC 3207); that
    // reply speaks for itself.
    const auto mailRefusal = [&]() -> std::optional<EProtocolError> {
        if (ReplyCode == 530 && User.empty() && ReplyText.find("STARTTLS") == std::string::npos)
            return EProtocolError("The server requires a login: enter a user name on the Mail Sending page",
                                  530, "SMTP", "MAIL");
        if (ReplyCode >= 300) return protocolError("MAIL");
        return std::nullopt;
    };
    const bool pipelining = hasExtension("PIPELINING");
    const auto mayGoOn = [&] {
        if (MayGoOn && !MayGoOn()) throw EMailWithdrawn();
    };
    if (pipelining) {
        if (!held) mayGoOn();
        // One group, one wait; the replies come in the order of the commands
        // and the first refusal among them is the mail's error. The held "."
        // comes first, and so does its reply: until it is read (EndSent), no
        // mail of this group goes again.
        try {
            if (held) writeEnd(true);
            WriteCommand(mailFrom);
            for (const auto& address : recipients) WriteCommand("RCPT TO:<" + address + ">");
            WriteCommand("DATA");
        } catch (...) {
            if (held) settleHeldEnd(std::current_exception());
            throw;
        }
        if (held) {
            settleHeldEnd();
            setState(SmtpState::InTransaction);
        }
        std::optional<EProtocolError> refused;
        // After a refusal the server may close (a 421) or answer nonsense:
        // the refusal stays the reason, and the connection is of no more use.
        const auto readInGroup = [&] {
            try {
                ReadReply();
            } catch (...) {
                if (!refused) throw;
                Disconnect();
                throw *refused;
            }
        };
        readInGroup();
        refused = mailRefusal();
        for (std::size_t i = 0; i < recipients.size(); ++i) {
            readInGroup();
            if (!refused && ReplyCode >= 300) refused = protocolError("RCPT");
        }
        readInGroup();
        if (refused) {
            // A server that took some recipients now waits for the message,
            // which must not go to them alone: only closing the connection
            // ends the transaction without it (RFC 2920 3.1).
            if (ReplyCode == 354) Disconnect();
            throw *refused;
        }
    } else {
        WriteCommand(mailFrom);
        ReadReply();
        if (std::optional<EProtocolError> refused = mailRefusal()) throw *refused;
        // A refused recipient stops the mail with the server's own reason.
        for (const auto& address : recipients) {
            WriteCommand("RCPT TO:<" + address + ">");
            ReadReply();
            if (ReplyCode >= 300) raiseProtocolError("RCPT");
        }
        mayGoOn();
        WriteCommand("DATA");
        ReadReply();
    }
    // Any answer but 354 means the server takes no message, whatever its code.
    if (ReplyCode != 354) raiseProtocolError("DATA");
    setState(SmtpState::Data);
    if (OnDataBegins) {
        try {
            OnDataBegins();
        } catch (...) {
            // Only closing the connection ends a transaction waiting for its data.
            dropSession();
            throw;
        }
    }
    sendMessage();
    // The next mail of the session carries this one's end.
    if (holdEnd && KeepSession && pipelining && mailsInSession_ + 1 < MailsPerSession) {
        setState(SmtpState::EndHeld);
        return;
    }
    writeEnd();
    readEndReply();
    // A refused mail leaves its transaction for RSET.
    if (ReplyCode >= 300) raiseProtocolError(".");
    setState(readyState());
}

void T_SMTP::writeEnd(bool withMore) {
    // After a Stop nothing more goes: the mail was not sent.
    setState(SmtpState::EndSent);
    if (stopped()) throw ETcpIpError("Sending to " + serverName() + " was stopped");
    endUnanswered_ = true;
    SendText(Socket(), ".\r\n");
    // Alone, it goes now: an end the broken connection did not take was not sent.
    if (!withMore && !flush(Socket())) endUnanswered_ = false;
}

void T_SMTP::readEndReply() {
    const int general = TransferTimeout;
    TransferTimeout = EndOfDataTimeout;
    setReceiveTimeLimit(TransferTimeout);
    awaitedEnd_.store(++endsWritten_, std::memory_order_relaxed);
    const AtScopeEnd back([&] {
        awaitedEnd_.store(0, std::memory_order_relaxed);
        TransferTimeout = general;
        setReceiveTimeLimit(general);
    });
    ReadReply();
    endUnanswered_ = false;
}

void T_SMTP::settleHeldEnd(std::exception_ptr failure) {
    if (!failure) {
        try {
            readEndReply();
            if (ReplyCode >= 300) raiseProtocolError(".");
        } catch (...) {
            failure = std::current_exception();
        }
    }
    try {
        if (OnHeldEnd) OnHeldEnd(failure);
    } catch (...) {
        // This mail waits at its DATA: only closing the connection ends it unsent.
        dropSession();
        throw;
    }
    if (failure) {
        dropSession();
        throw EHeldEndFailed();
    }
}

void T_SMTP::carryHeldEnd() {
    if (!endHeld()) return;
    try {
        writeEnd();
    } catch (...) {
        settleHeldEnd(std::current_exception());
    }
    settleHeldEnd();
    setState(readyState());
}

void T_SMTP::sendHeldEnd() {
    if (!endHeld()) return;
    try {
        writeEnd();
        readEndReply();
    } catch (...) {
        // A connection that ended or answered nonsense is of no further use.
        dropSession();
        throw;
    }
    // Taken or refused, the held mail is settled: nothing is left to reset.
    if (ReplyCode == 421)
        closeSession();
    else
        setState(readyState());
    if (ReplyCode >= 300) raiseProtocolError(".");
}

void T_SMTP::quit() {
    WriteCommand("QUIT");
    // Everything is settled by now: a server slow to say goodbye is not waited for.
    const int wait = std::min(TransferTimeout, kQuitWaitMs);
    const timeval brief{wait / 1000, (wait % 1000) * 1000};
    if (Socket() >= 0) ::setsockopt(Socket(), SOL_SOCKET, SO_RCVTIMEO, &brief, sizeof brief);
    try {
        // The answer (221) is read and traced; what it says changes nothing.
        while (const std::optional<std::string> line = ReceiveLine(Socket())) {
            trace(*line, tlReply);
            if (line->find('-') != 3) break;
        }
    } catch (const ETcpIpError&) {
    }
    Disconnect();
}

namespace {

// Where the first CR or LF of text is, npos when there is none: sixteen bytes
// at a time, since most message lines have neither.
std::size_t lineBreakIn(std::string_view text) {
    const std::size_t size = text.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    const auto breaksAt = [&](std::size_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        return static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))));
    };
    for (; i + 16 <= size; i += 16)
        if (const unsigned found = breaksAt(i)) return i + static_cast<std::size_t>(__builtin_ctz(found));
    if (size >= 16 && i < size) {
        // The last sixteen bytes, of which those before i were looked at already.
        const std::size_t last = size - 16;
        const unsigned found = breaksAt(last) >> (i - last);
        return found ? i + static_cast<std::size_t>(__builtin_ctz(found)) : std::string_view::npos;
    }
#endif
    for (; i < size; ++i)
        if (text[i] == '\r' || text[i] == '\n') return i;
    return std::string_view::npos;
}

}  // namespace

void T_SMTP::sendMessage() {
    if (!sendingMail_) {
        for (const auto& line : MessageLines) sendMessageLine(line);
        return;
    }
    // The lines go to the connection as the writer makes them: a large file
    // is never held twice, once encoded and once as the mail's lines.
    class Wire : public LineSink {
    public:
        explicit Wire(T_SMTP& smtp) : smtp_(smtp) {}
        void line(std::string_view text) override { smtp_.sendMessageLine(text); }

    private:
        T_SMTP& smtp_;
    } wire(*this);
    writeMessage(sendingMail_->message, wire);
}

// A line that starts with "." goes with the dot doubled, so the server keeps it
// as written and no line of the message can end the data early. A line break
// inside a line goes as a line end of its own, under the same rule.
void T_SMTP::sendMessageLine(std::string_view line) {
    while (true) {
        const std::size_t cut = lineBreakIn(line);
        const std::string_view piece = line.substr(0, cut);
        const bool dotted = !piece.empty() && piece.front() == '.';
        sendTextLine(Socket(), std::string_view(".", dotted ? 1 : 0), piece);
        if (cut == std::string_view::npos) return;
        const std::size_t next = line.compare(cut, 2, "\r\n") == 0 ? cut + 2 : cut + 1;
        line.remove_prefix(next);
    }
}

void T_SMTP::ReadReply() {
    std::optional<std::string> read = ReceiveLine(Socket());
    if (!read && !ownConnection_) throw EConnectionClosed();
    std::string line = read.value_or("");
    if (read) trace(line, tlReply);
    const std::string digits = line.substr(0, 3);
    const char* first = digits.data();
    if (!digits.empty() && *first == '+') ++first;
    int code = 0;
    const auto [end, error] = std::from_chars(first, digits.data() + digits.size(), code);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw EConvertError("'" + digits + "' is not a valid integer value");
    ReplyCode = code;
    ReplyText = line.size() > 4 ? line.substr(4) : std::string();
    ReplyLines.assign(1, ReplyText);
    while (line.find('-') == 3) {
        read = ReceiveLine(Socket());
        if (!read) break;
        line = std::move(*read);
        trace(line, tlReply);
        ReplyLines.push_back(line.size() > 4 ? line.substr(4) : std::string());
    }
}

EProtocolError T_SMTP::protocolError(const char* command) const {
    return EProtocolError(ReplyText, static_cast<std::int16_t>(ReplyCode), "SMTP", command);
}

void T_SMTP::raiseProtocolError(const char* command) const {
    throw protocolError(command);
}

}  // namespace qc::transport
