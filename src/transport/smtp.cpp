// The SMTP dialogue for one mail.
#include <algorithm>
#include <charconv>
#include <cstring>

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
    if (ReplyCode >= 300) RaiseProtocolError();
    WriteCommand("MAIL FROM: <" + address_from(EnvelopeSender, 1) + ">");
    ReadReply();
    if (ReplyCode >= 300) RaiseProtocolError();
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
    if (ReplyCode != 354) RaiseProtocolError();
    for (const auto& line : MessageLines) SendMessageLine(line);
    SendText(Socket(), ".\r\n");
    ReadReply();
    if (ReplyCode >= 300) RaiseProtocolError();
}

// A line that starts with "." goes with the dot doubled, so the server keeps it
// as written and no line of the message can end the data early. A line break
// inside a line goes as a line end of its own, under the same rule.
void T_SMTP::SendMessageLine(std::string_view line) {
    while (true) {
        // The first CR or LF, found by two fast searches: most lines have neither.
        const char* const begin = line.data();
        const std::size_t size = line.size();
        const auto* cr = size ? static_cast<const char*>(std::memchr(begin, '\r', size)) : nullptr;
        const std::size_t beforeCr = cr ? std::size_t(cr - begin) : size;
        const auto* lf = beforeCr ? static_cast<const char*>(std::memchr(begin, '\n', beforeCr)) : nullptr;
        const char* const end = lf ? lf : cr;
        const std::size_t cut = end ? std::size_t(end - begin) : std::string_view::npos;
        const std::string_view piece = line.substr(0, cut);
        if (!piece.empty() && piece.front() == '.') SendText(Socket(), ".");
        SendText(Socket(), piece);
        SendText(Socket(), "\r\n");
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

void T_SMTP::RaiseProtocolError() const {
    throw EProtocolError(ReplyText, static_cast<std::int16_t>(ReplyCode), "SMTP");
}

}  // namespace qc::transport
