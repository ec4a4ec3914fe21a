// The SMTP dialogue for one mail.
#include <charconv>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "transport/tcpip.h"

namespace qc::transport {

T_SMTP::T_SMTP() {
    Port = 25;
}

void T_SMTP::Execute() {
    if (EnvelopeRecipients.empty() || MessageLines.empty() || EnvelopeSender.empty()) return;
    Connect();
    HeloName = my_hostname();
    ReadReply();
    WriteCommand("HELO " + HeloName);
    ReadReply();
    if (ReplyCode >= 300) RaiseProtocolError("HELO");
    WriteCommand("MAIL FROM: <" + address_from(EnvelopeSender, 1) + ">");
    ReadReply();
    if (ReplyCode >= 300) RaiseProtocolError("MAIL");
    for (const auto& recipient : EnvelopeRecipients) {
        for (int j = 1;; ++j) {
            const std::string address = address_from(recipient, j);
            if (address.empty()) break;
            WriteCommand("RCPT TO: <" + address + ">");
            ReadReply();
        }
    }
    WriteCommand("DATA");
    ReadReply();
    // Any answer but 354 means the server takes no message, whatever its code.
    if (ReplyCode != 354) RaiseProtocolError("DATA");
    for (const auto& line : MessageLines) SendMessageLine(line);
    SendText(Socket(), ".\r\n");
    ReadReply();
    if (ReplyCode >= 300) RaiseProtocolError(".");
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

// A line that starts with "." goes with the dot doubled, so the server keeps it
// as written and no line of the message can end the data early. A line break
// inside a line goes as a line end of its own, under the same rule.
void T_SMTP::SendMessageLine(std::string_view line) {
    while (true) {
        const std::size_t cut = lineBreakIn(line);
        const std::string_view piece = line.substr(0, cut);
        const bool dotted = !piece.empty() && piece.front() == '.';
        SendTextLine(Socket(), std::string_view(".", dotted ? 1 : 0), piece);
        if (cut == std::string_view::npos) return;
        const std::size_t next = line.compare(cut, 2, "\r\n") == 0 ? cut + 2 : cut + 1;
        line.remove_prefix(next);
    }
}

void T_SMTP::ReadReply() {
    std::optional<std::string> read = ReceiveLine(Socket());
    std::string line = read.value_or("");
    if (read) Trace(line, tlReply);
    const std::string digits = line.substr(0, 3);
    const char* first = digits.data();
    if (!digits.empty() && *first == '+') ++first;
    int code = 0;
    const auto [end, error] = std::from_chars(first, digits.data() + digits.size(), code);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw EConvertError("'" + digits + "' is not a valid integer value");
    ReplyCode = code;
    ReplyText = line.size() > 4 ? line.substr(4) : std::string();
    while (line.find('-') == 3) {
        read = ReceiveLine(Socket());
        if (!read) break;
        line = std::move(*read);
        Trace(line, tlReply);
    }
}

void T_SMTP::RaiseProtocolError(const char* command) const {
    throw EProtocolError(ReplyText, static_cast<std::int16_t>(ReplyCode), "SMTP", command);
}

}  // namespace qc::transport
