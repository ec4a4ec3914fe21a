#include "transport/encoded_words.h"

#include <algorithm>

#include "transport/ip_misc.h"

namespace qc::transport {

namespace {

// What Q may write as it stands in every place a word can stand (RFC 2047
// 5(3)): in a phrase, a comment or free text.
bool plainInQ(unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '!' ||
           b == '*' || b == '+' || b == '-' || b == '/';
}

// Must count exactly what appendQ writes: 1 for a plain byte or a blank (written as '_'), 3 for an
// escape such as "=C3".
std::size_t qLength(std::string_view bytes) {
    std::size_t length = 0;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        length += plainInQ(b) || b == ' ' ? 1 : 3;
    }
    return length;
}

void appendQ(std::string& out, std::string_view bytes) {
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (plainInQ(b))
            out += c;
        else if (b == ' ')
            out += '_';
        else
            appendHexEscape(out, '=', b);
    }
}

}  // namespace

std::size_t utf8CharLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
    if (length == 1 || text.size() < length) return 1;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
    return length;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
}

EncodedText::EncodedText(std::string_view text)
    : rest_(text), base64_(base64Length(text.size()) < qLength(text)) {}

std::size_t EncodedText::restLength() const {
    return base64_ ? base64Length(rest_.size()) : qLength(rest_);
}

std::string EncodedText::next(std::size_t room) {
    std::size_t take = 0;
    std::size_t qTaken = 0;
    while (take < rest_.size()) {
        const std::size_t size = utf8CharLength(rest_.substr(take));
        const std::size_t qMore = qTaken + qLength(rest_.substr(take, size));
        const std::size_t length = base64_ ? base64Length(take + size) : qMore;
        if (length > room && take > 0) break;
        take += size;
        qTaken = qMore;
    }
    // A word that cannot hold the rest ends after a blank where it has one, so
    // that the words split where the text does.
    if (take < rest_.size()) {
        const std::size_t blank = rest_.substr(0, take).find_last_of(' ');
        if (blank != std::string_view::npos && blank > 0) take = blank + 1;
    }
    const std::string_view bytes = rest_.substr(0, take);
    rest_.remove_prefix(take);
    std::string word = base64_ ? "=?utf-8?B?" : "=?utf-8?Q?";
    if (base64_) {
        const std::size_t at = word.size();
        word.resize(at + base64Length(bytes.size()));
        encodeBase64Chunk(bytes, word.data() + at);
    } else {
        appendQ(word, bytes);
    }
    return word + "?=";
}

}  // namespace qc::transport
