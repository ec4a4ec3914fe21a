/*
 * Decodes and encodes UTF-8 one code point at a time and maps code points to and from
 * Windows-1252. The walks over text advance by the length utf8At reports, which is at least 1. A
 * malformed byte and a genuine U+FFFD decode to the same code but differ in length, 1 against 3,
 * and isValidUtf8 and withoutLastChar rely on that length, not on the code.
 */
#include "common/utf8.h"

#include <array>

namespace qc {
namespace {

// Characters of the codes 0x80..0x9F; the undefined ones keep their C1 value.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char32_t kReplacement = 0xFFFD;

bool continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

}  // namespace

Utf8Char utf8At(std::string_view text, std::size_t at) {
    const auto b0 = static_cast<unsigned char>(text[at]);
    if (b0 < 0x80) return {b0, 1};
    std::size_t need;
    char32_t code;
    char32_t least;
    // C0 and C1 could only start overlong two-byte forms, and F5 and above only codes past
    // U+10FFFF, so these fall through to the replacement, as does a continuation byte without a
    // lead.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1, code = b0 & 0x1F, least = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2, code = b0 & 0x0F, least = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3, code = b0 & 0x07, least = 0x10000;
    } else {
        return {kReplacement, 1};
    }
    // The last byte needed sits at at + need, so that index must lie inside the text. With two
    // bytes left of a three-byte sequence, 0 + 2 >= 2 rejects it before the loop reads past the
    // end.
    if (at + need >= text.size()) return {kReplacement, 1};
    for (std::size_t i = 1; i <= need; ++i) {
        const auto b = static_cast<unsigned char>(text[at + i]);
        if (!continuation(b)) return {kReplacement, 1};
        code = (code << 6) | (b & 0x3F);
    }
    // Well-shaped bytes can still encode a forbidden value: E0 80 80 gives 0, below its least of
    // 0x800; ED A0 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {kReplacement, 1};
    return {code, need + 1};
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        const Utf8Char c = utf8At(text, i);
        // ASCII was handled above and other well-formed characters take two bytes or more, so
        // length 1 here can only be the replacement for a malformed byte.
        if (c.length == 1) return false;
        i += c.length;
    }
    return true;
}

void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::size_t charCount(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n)
        i += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : utf8At(text, i).length;
    return n;
}

// For "aé", three bytes long, index 1 gives 1, index 2 gives 3, and larger indexes also give 3.
std::size_t charOffset(std::string_view text, std::size_t index) {
    std::size_t i = 0;
    for (; i < text.size() && index > 0; --index)
        i += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : utf8At(text, i).length;
    return i;
}

std::string_view firstChars(std::string_view text, std::size_t count) {
    if (count >= text.size()) return text;  // no text has more characters than bytes
    return text.substr(0, charOffset(text, count));
}

std::string_view withoutLastChar(std::string_view text) {
    if (text.empty()) return text;
    // Back over at most three continuation bytes to a lead byte whose
    // sequence ends exactly at the end; anything else is a stray last byte.
    for (std::size_t back = 2; back <= 4 && back <= text.size(); ++back) {
        // This tests the byte after the candidate lead, so a text ending in ASCII leaves the loop
        // at once.
        if (!continuation(static_cast<unsigned char>(text[text.size() - back + 1]))) break;
        const std::size_t at = text.size() - back;
        if (continuation(static_cast<unsigned char>(text[at]))) continue;
        // C3 A9 at the end is dropped whole, since its length 2 equals back; in "a" followed by a
        // lone A9 the length at "a" is 1, so just the A9 goes.
        return utf8At(text, at).length == back ? text.substr(0, at) : text.substr(0, text.size() - 1);
    }
    return text.substr(0, text.size() - 1);
}

char32_t windows1252Char(unsigned char code) {
    return (code >= 0x80 && code < 0xA0) ? kHigh[code - 0x80] : char32_t(code);
}

int windows1252Code(char32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
    if (code > 0x2122) return -1;  // the highest character of the code page, the trade mark sign
    // U+0081 is in the table and gives 0x81, but U+0080 is not, because code 0x80 is the euro
    // sign, and gives -1.
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == code) return static_cast<int>(0x80 + i);
    return -1;
}

std::string windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char b : bytes) appendUtf8(out, windows1252Char(static_cast<unsigned char>(b)));
    return out;
}

std::optional<std::string> utf8ToWindows1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = utf8At(text, i);
        const int code = windows1252Code(c.code);
        // Malformed bytes end here too, since U+FFFD has no code in the code page.
        if (code < 0) return std::nullopt;
        out.push_back(static_cast<char>(code));
        i += c.length;
    }
    return out;
}

}  // namespace qc
