#include "addresses/address_entry.h"

#include <algorithm>
#include <cctype>

#include "common/text.h"
#include "common/utf8.h"

namespace qc::addresses {
namespace {

// A replacement longer than its search text can, in rare texts, keep forming
// new occurrences; the text stops growing here. A recipient's name from saved
// mail can be such a text, so the limit is one every mail can afford (the
// text of each macro of each mail grows by at most this much).
constexpr std::size_t kGrowthLimit = 1u << 20;

// Position of the opening delimiter: the first "<", else the first "[".
std::size_t delimiter(std::string_view entry) {
    const std::size_t angle = entry.find('<');
    return angle != std::string_view::npos ? angle : entry.find('[');
}

// Each occurrence of the original text replaced once, left to right.
std::string replaceEachOnce(std::string_view text, std::string_view find, std::string_view replacement) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find(find, from);
        if (at == std::string_view::npos) {
            out.append(text.substr(from));
            return out;
        }
        out.append(text.substr(from, at - from));
        out.append(replacement);
        from = at + find.size();
    }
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
    if (find.empty()) return std::string(text);
    if (replacement.find(find) != std::string_view::npos) return replaceEachOnce(text, find, replacement);
    // The text is read once from left to right: `out` holds what has been
    // looked through and holds no occurrence; a replacement goes back in
    // front of the rest, because it can form a new occurrence with the text
    // on either side of it.
    const std::size_t f = find.size();
    const std::size_t limit = text.size() + kGrowthLimit;
    std::string out;
    out.reserve(text.size());
    std::string pending;  // replacement text still to be looked through, last character first
    std::string_view rest = text;
    const auto replaced = [&] { pending.append(replacement.rbegin(), replacement.rend()); };
    for (;;) {
        while (!pending.empty()) {
            out.push_back(pending.back());
            pending.pop_back();
            if (out.size() >= f && out.back() == find.back() &&
                std::string_view(out).substr(out.size() - f) == find) {
                out.resize(out.size() - f);
                replaced();
                if (out.size() + pending.size() > limit) {
                    out.append(pending.rbegin(), pending.rend());
                    out.append(rest);
                    return out;
                }
            }
        }
        // An occurrence that begins in the text looked through and ends in the rest.
        const std::size_t tail = std::min(out.size(), f - 1);
        if (tail > 0 && !rest.empty()) {
            std::string window = out.substr(out.size() - tail);
            window.append(rest.substr(0, f - 1));
            const std::size_t at = window.find(find);
            if (at < tail) {
                out.resize(out.size() - (tail - at));
                rest.remove_prefix(f - (tail - at));
                replaced();
                continue;
            }
        }
        const std::size_t at = rest.find(find);
        if (at == std::string_view::npos) {
            out.append(rest);
            return out;
        }
        out.append(rest.substr(0, at));
        rest.remove_prefix(at + f);
        replaced();
    }
}

namespace {

// A space or a control character: what an entry may hold around its parts.
bool isSpaceOrControl(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

}  // namespace

std::string_view trimBlanks(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpaceOrControl(text[begin])) ++begin;
    while (end > begin && isSpaceOrControl(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

namespace {

// A stretch up to a separator that holds an address (an "@" after its
// delimiter, or one word with an "@") ends one; any other belongs to the name
// of the next.
bool holdsAddress(std::string_view part) {
    const std::size_t p = delimiter(part);
    if (p != std::string_view::npos) return part.find('@', p) != std::string_view::npos;
    part = trimBlanks(part);
    return part.find('@') != std::string_view::npos &&
           std::none_of(part.begin(), part.end(), isSpaceOrControl);
}

EntryAddress readPart(std::string_view part) {
    EntryAddress address;
    const std::size_t p = delimiter(part);
    if (p != std::string_view::npos && p > 0) {
        address.name = std::string(trimBlanks(withoutChars(part.substr(0, p), "\"")));
        // From the delimiter, leaving out the part's last character (normally the closing bracket).
        part = withoutLastChar(part).substr(p);
    }
    // Removing single characters never forms a new one, so one pass serves all four.
    address.mail = std::string(trimBlanks(withoutChars(part, "[]<>")));
    return address;
}

// The entry's parts, as they stand in it.
std::vector<std::string_view> partsOf(std::string_view entry) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    char closing = 0;  // the bracket that ends the bracketed text we are in
    bool quoted = false;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        const char c = entry[i];
        if (closing) {
            if (c == closing) closing = 0;
        } else if (quoted) {
            quoted = c != '"';
        } else if (c == '"') {
            // A quote that is never closed is a character of the text.
            quoted = entry.find('"', i + 1) != std::string_view::npos;
        } else if (c == '<' || c == '[') {
            closing = c == '<' ? '>' : ']';
        } else if (c == ',' || c == ';') {
            const std::string_view part = entry.substr(start, i - start);
            if (trimBlanks(part).empty()) {
                start = i + 1;
            } else if (holdsAddress(part)) {
                parts.push_back(part);
                start = i + 1;
            }
        }
    }
    if (start == 0) {
        // One address: the entry as it stands.
        if (!entry.empty()) parts.push_back(entry);
        return parts;
    }
    if (!trimBlanks(entry.substr(start)).empty()) parts.push_back(entry.substr(start));
    for (std::string_view& part : parts) part = trimBlanks(part);
    return parts;
}

bool isDotWords(std::string_view text, bool domain) {
    if (text.empty() || text.front() == '.' || text.back() == '.' ||
        text.find("..") != std::string_view::npos)
        return false;
    return std::all_of(text.begin(), text.end(), [domain](char c) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 128) return true;
        if (domain) return std::isalnum(b) || c == '-' || c == '.';
        return b > 32 && b < 127 && std::string_view("()<>[]:;,\\\"@").find(c) == std::string_view::npos;
    });
}

}  // namespace

std::vector<EntryAddress> EntryAddresses(std::string_view entry) {
    std::vector<EntryAddress> addresses;
    for (std::string_view part : partsOf(entry)) addresses.push_back(readPart(part));
    return addresses;
}

std::string EntryName(std::string_view entry, std::string_view defaultName) {
    if (entry.empty()) return {};
    const std::vector<std::string_view> parts = partsOf(entry);
    if (parts.empty()) return std::string(defaultName);
    const EntryAddress first = readPart(parts.front());
    return first.name ? *first.name : std::string(defaultName);
}

std::string EntryMail(std::string_view entry) {
    std::string mails;
    for (const EntryAddress& address : EntryAddresses(entry)) {
        if (!mails.empty()) mails += ", ";
        mails += address.mail;
    }
    return mails;
}

std::string AddressKey(std::string_view entry) {
    // Folding touches neither brackets nor blanks and no character folds to
    // one, so it can come after the e-mail part has been cut out.
    return lowerCase(EntryMail(entry));
}

bool IsMailAddress(std::string_view mail) {
    const std::size_t at = mail.rfind('@');
    return at != std::string_view::npos && isDotWords(mail.substr(0, at), false) &&
           isDotWords(mail.substr(at + 1), true);
}

std::optional<std::string> FaultyAddress(std::string_view entry) {
    const std::vector<std::string_view> parts = partsOf(entry);
    if (parts.empty()) return std::string(trimBlanks(entry));
    for (std::string_view part : parts)
        if (!IsMailAddress(readPart(part).mail)) return std::string(trimBlanks(part));
    return std::nullopt;
}

std::string EntryText(std::string_view name, std::string_view mail) {
    const std::string plain(trimBlanks(withoutChars(name, "\"<")));
    if (plain.empty()) return std::string(mail);
    const bool separates = plain.find_first_of(",;") != std::string::npos;
    return (separates ? "\"" + plain + "\"" : plain) + " <" + std::string(mail) + ">";
}

bool LooksLikeAddress(std::string_view text) {
    return text.find_first_of("@.") != std::string_view::npos;
}

}  // namespace qc::addresses
