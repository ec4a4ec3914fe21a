#include "common/text.h"

#include <algorithm>
#include <array>

#include "common/utf8.h"

namespace qc {
namespace {

// The lower-casing of Windows-1252 by code.
struct LowerTable {
    std::array<unsigned char, 256> map{};
    constexpr LowerTable() {
        for (int i = 0; i < 256; ++i) map[i] = static_cast<unsigned char>(i);
        for (int c = 'A'; c <= 'Z'; ++c) map[c] = static_cast<unsigned char>(c + 32);
        for (int c = 0xC0; c <= 0xDE; ++c)
            if (c != 0xD7) map[c] = static_cast<unsigned char>(c + 32);
        map[0x8A] = 0x9A;  // S caron
        map[0x8C] = 0x9C;  // OE
        map[0x8E] = 0x9E;  // Z caron
        map[0x9F] = 0xFF;  // Y diaeresis
    }
};
constexpr LowerTable kLower;

// Weights of the sort: a Windows-1252 character weighs its lower-cased code,
// any other its folded code point above them all.
constexpr char32_t kBeyondCodePage = 0x100;

// A character folded: its lower-cased Windows-1252 code, or -1 and the
// character Unicode's simple case folding gives.
struct Folded {
    int code;
    char32_t other;
};

Folded folded(char32_t c) {
    const int code = windows1252Code(c);
    if (code >= 0) return {kLower.map[code], 0};
    const char32_t f = QChar::toCaseFolded(c);
    const int foldedCode = windows1252Code(f);
    if (foldedCode >= 0) return {kLower.map[foldedCode], 0};
    return {-1, f};
}

char32_t weight(char32_t c) {
    const Folded f = folded(c);
    return f.code >= 0 ? char32_t(f.code) : kBeyondCodePage + f.other;
}

// The weight of the character at text[i], moving i past it.
char32_t nextWeight(std::string_view text, std::size_t& i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
        ++i;
        return kLower.map[b];
    }
    const Utf8Char c = utf8At(text, i);
    i += c.length;
    return weight(c.code);
}

}  // namespace

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string fromQString(const QString& text) {
    return text.toUtf8().toStdString();
}

char32_t foldChar(char32_t c) {
    const Folded f = folded(c);
    return f.code >= 0 ? windows1252Char(static_cast<unsigned char>(f.code)) : f.other;
}

std::string lowerCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(kLower.map[b]));
            ++i;
            continue;
        }
        const Utf8Char c = utf8At(text, i);
        appendUtf8(out, foldChar(c.code));
        i += c.length;
    }
    return out;
}

std::u32string foldKey(std::string_view text) {
    std::u32string key;
    key.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) key.push_back(nextWeight(text, i));
    return key;
}

int compareNoCase(std::string_view a, std::string_view b) {
    // Equal bytes are equal characters: the walk starts at the character that
    // holds the first byte that differs (lists hold many entries that share a
    // long start, such as a name or a domain).
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t start =
        static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + n, b.begin()).first - a.begin());
    const auto continues = [](std::string_view t, std::size_t at) {
        return at < t.size() && (static_cast<unsigned char>(t[at]) & 0xC0) == 0x80;
    };
    while (start > 0 && (continues(a, start) || continues(b, start))) --start;
    std::size_t i = start, j = start;
    while (i < a.size() && j < b.size()) {
        const char32_t x = nextWeight(a, i);
        const char32_t y = nextWeight(b, j);
        if (x != y) return x < y ? -1 : 1;
    }
    const bool aDone = i >= a.size(), bDone = j >= b.size();
    if (aDone && bDone) return 0;
    return aDone ? -1 : 1;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    return compareNoCase(a, b) == 0;
}

std::string toDecimal(long long value) {
    return std::to_string(value);
}

}  // namespace qc
