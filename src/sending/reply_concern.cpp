#include "sending/reply_concern.h"

#include <array>
#include <cctype>
#include <charconv>
#include <string>

namespace qc::sending {
namespace {

bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The letters and digits alone: "SubmissionQuotaExceeded" and "submission
// quota exceeded" read the same.
std::string squeezed(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (isWordChar(c)) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool hasWholeWords(const std::string& text, std::string_view words) {
    for (std::size_t at = text.find(words); at != std::string::npos; at = text.find(words, at + 1)) {
        const std::size_t end = at + words.size();
        if ((at == 0 || !isWordChar(text[at - 1])) && (end == text.size() || !isWordChar(text[end])))
            return true;
    }
    return false;
}

// Words about the sender's own allowance or address, which decide whatever
// code stands before them: Microsoft refuses a sender over its quota with
// "5.2.2 ... SubmissionQuotaExceededException", a full mailbox's code, and
// its daily recipient limit with 5.1.90; Postfix refuses a sender with
// "5.1.0 ... Sender address rejected" in reply to RCPT TO.
bool speaksOfTheSender(std::string_view text) {
    static constexpr std::array kPhrases = {"sendingquota",    "submissionquota", "sendinglimit",
                                            "submissionlimit", "dailylimit",      "senderaddress"};
    const std::string letters = squeezed(text);
    for (const char* phrase : kPhrases)
        if (letters.find(phrase) != std::string::npos) return true;
    return false;
}

// Without a code, these words say that the account or the server's limits refused.
bool speaksOfLimits(std::string_view text) {
    const std::string words = lowered(text);
    for (const char* phrase : {"quota", "limit", "rate limit", "too many"})
        if (hasWholeWords(words, phrase)) return true;
    return false;
}

bool readNumber(std::string_view& text, int& number, std::size_t maxDigits) {
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    const auto digits = static_cast<std::size_t>(end - text.data());
    if (error != std::errc() || digits == 0 || digits > maxDigits) return false;
    text.remove_prefix(digits);
    return true;
}

bool skipDot(std::string_view& text) {
    if (text.empty() || text.front() != '.') return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace

std::optional<EnhancedStatus> enhancedStatus(int replyCode, std::string_view text) {
    EnhancedStatus status;
    if (!readNumber(text, status.statusClass, 1) || !skipDot(text) || !readNumber(text, status.subject, 3) ||
        !skipDot(text) || !readNumber(text, status.detail, 3))
        return std::nullopt;
    if (!text.empty() && text.front() != ' ' && text.front() != '\t') return std::nullopt;
    if (status.statusClass != replyCode / 100) return std::nullopt;
    return status;
}

ReplyConcern replyConcern(std::string_view command, int replyCode, std::string_view text) {
    if (replyCode < 400 || replyCode >= 600) return ReplyConcern::Unknown;
    if (speaksOfTheSender(text)) return ReplyConcern::Account;
    // 421 closes the whole session, whatever it names.
    const bool aboutTheRecipient =
        (command == "RCPT" || command == "DATA" || command == ".") && replyCode != 421;
    if (const std::optional<EnhancedStatus> status = enhancedStatus(replyCode, text)) {
        const int subject = status->subject, detail = status->detail;
        // x.7 security or policy, x.5 the protocol (too many recipients among
        // them), x.4.5 congestion (Gmail's daily quota), x.2.0 the mailbox's
        // other status (Microsoft's submission quota), x.3.4 too big for the
        // system, x.1.7 and x.1.8 the sender's address.
        if (subject == 7 || subject == 5 || (subject == 4 && detail == 5) || (subject == 2 && detail == 0) ||
            (subject == 3 && detail == 4) || (subject == 1 && (detail == 7 || detail == 8)))
            return ReplyConcern::Account;
        // x.1 the recipient's address, x.2.1 a disabled and x.2.2 a full mailbox.
        if (aboutTheRecipient && (subject == 1 || (subject == 2 && (detail == 1 || detail == 2))))
            return ReplyConcern::Recipient;
        return ReplyConcern::Unknown;
    }
    if (speaksOfLimits(text)) return ReplyConcern::Account;
    if (command == "RCPT" && (replyCode == 550 || replyCode == 551 || replyCode == 553))
        return ReplyConcern::Recipient;
    return ReplyConcern::Unknown;
}

}  // namespace qc::sending
