#include "addresses/address_entry.h"

#include "common/text.h"

namespace qc::addresses {
namespace {

// A replacement longer than its search text can, in rare texts, keep forming
// new occurrences; the text stops growing here.
constexpr std::size_t kGrowthLimit = 64u << 20;

// Position of the opening delimiter: the first "<", else the first "[".
std::size_t delimiter(std::string_view entry) {
    const std::size_t angle = entry.find('<');
    return angle != std::string_view::npos ? angle : entry.find('[');
}

std::string withoutChars(std::string_view text, std::string_view chars) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (chars.find(c) == std::string_view::npos) out.push_back(c);
    return out;
}

}  // namespace

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement) {
    std::string out(text);
    if (find.empty()) return out;
    const bool once = replacement.find(find) != std::string_view::npos;
    const std::size_t limit = text.size() + kGrowthLimit;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = out.find(find, from);
        if (at == std::string::npos) return out;
        out.replace(at, find.size(), replacement);
        if (once) {
            from = at + replacement.size();
            continue;
        }
        if (out.size() > limit) return out;
        // No occurrence starts before at; a new one must reach into the replacement.
        from = at >= find.size() - 1 ? at - (find.size() - 1) : 0;
    }
}

std::string_view trimBlanks(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    return text.substr(begin, end - begin);
}

std::string EntryName(std::string_view entry, std::string_view defaultName) {
    if (entry.empty()) return {};
    const std::size_t p = delimiter(entry);
    if (p == std::string_view::npos || p == 0) return std::string(defaultName);
    return std::string(trimBlanks(withoutChars(entry.substr(0, p), "\"")));
}

std::string EntryMail(std::string_view entry) {
    if (entry.empty()) return {};
    const std::size_t p = delimiter(entry);
    // From the delimiter, leaving out the entry's last character (normally the closing bracket).
    if (p != std::string_view::npos && p > 0) entry = entry.substr(p, entry.size() - 1 - p);
    // Removing single characters never forms a new one, so one pass serves all four.
    return std::string(trimBlanks(withoutChars(entry, "[]<>")));
}

std::string AddressKey(std::string_view entry) {
    // Lower-casing moves no byte and touches neither brackets nor blanks, so
    // it can come after the e-mail part has been cut out.
    return lowerCase(EntryMail(entry));
}

bool LooksLikeAddress(std::string_view text) {
    return text.find_first_of("@.") != std::string_view::npos;
}

}  // namespace qc::addresses
