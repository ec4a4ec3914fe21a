#include "transport/mail_header.h"

#include <algorithm>

namespace qc::transport {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr std::string_view kWordStart = "=?windows-1252?Q?";
constexpr std::string_view kWordEnd = "?=";
constexpr std::size_t kLongestWord = 75;
constexpr std::size_t kFoldAt = 76;

bool isEightBit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 128; });
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// One token of a header value and the blanks before it.
struct Piece {
    std::string blanks;
    std::string text;
    bool encode = false;  // the text is to go as encoded words
};

// Free text splits at blanks. Addresses also split at their specials, and keep
// quoted strings, comments and <addresses> whole; a quoted name is encoded
// without its quotes.
std::vector<Piece> split(std::string_view value, HeaderKind kind) {
    std::vector<Piece> pieces;
    std::size_t i = 0;
    while (i < value.size()) {
        Piece piece;
        while (i < value.size() && isBlank(value[i])) piece.blanks += value[i++];
        if (i == value.size()) {
            pieces.push_back(std::move(piece));
            break;
        }
        const std::size_t start = i;
        const char c = value[i];
        if (kind == HeaderKind::Address && (c == '"' || c == '(' || c == '<')) {
            const char close = c == '"' ? '"' : c == '(' ? ')' : '>';
            for (++i; i < value.size() && value[i] != close; ++i)
                if (value[i] == '\\' && c != '<') ++i;
            i = std::min(i + 1, value.size());
            piece.text = value.substr(start, i - start);
            if (c == '"' && isEightBit(piece.text)) {
                std::string inner;
                for (std::size_t k = 1; k < piece.text.size(); ++k) {
                    if (piece.text[k] == '\\' && k + 1 < piece.text.size()) {
                        inner += piece.text[++k];
                    } else if (piece.text[k] == '"') {
                        break;
                    } else {
                        inner += piece.text[k];
                    }
                }
                piece.text = inner;
                piece.encode = true;
            }
        } else if (kind == HeaderKind::Address && (c == ',' || c == ';' || c == ':')) {
            piece.text = value.substr(i++, 1);
        } else {
            const char* stops = kind == HeaderKind::Address ? " \t\",;:(<" : " \t";
            i = std::min(value.find_first_of(stops, i), value.size());
            piece.text = value.substr(start, i - start);
            piece.encode = isEightBit(piece.text);
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

void appendEncodedByte(std::string& out, unsigned char b) {
    const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                       b == '!' || b == '*' || b == '+' || b == '-' || b == '/';
    if (plain) {
        out += static_cast<char>(b);
    } else if (b == ' ') {
        out += '_';
    } else {
        out += '=';
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
}

// The text as encoded words of at most 75 characters, never splitting an "=XX".
std::vector<std::string> encodedWords(std::string_view text) {
    const std::size_t room = kLongestWord - kWordStart.size() - kWordEnd.size();
    std::vector<std::string> words;
    std::string payload;
    for (char c : text) {
        std::string one;
        appendEncodedByte(one, static_cast<unsigned char>(c));
        if (payload.size() + one.size() > room) {
            words.push_back(std::string(kWordStart) + payload + std::string(kWordEnd));
            payload.clear();
        }
        payload += one;
    }
    words.push_back(std::string(kWordStart) + payload + std::string(kWordEnd));
    return words;
}

// Neighbouring pieces to be encoded, with the blanks between them, go into one
// run of encoded words; the blanks between those words carry no text.
std::vector<Piece> encodeRuns(std::vector<Piece> pieces) {
    std::vector<Piece> out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].encode) {
            out.push_back(std::move(pieces[i]));
            continue;
        }
        std::string run = pieces[i].text;
        while (i + 1 < pieces.size() && pieces[i + 1].encode) {
            ++i;
            run += pieces[i].blanks + pieces[i].text;
        }
        bool first = true;
        for (auto& word : encodedWords(run)) {
            out.push_back(Piece{first ? pieces[i].blanks : " ", std::move(word), true});
            first = false;
        }
    }
    return out;
}

}  // namespace

std::string header_safe(std::string_view value) {
    std::string safe(value);
    std::replace_if(safe.begin(), safe.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return safe;
}

void append_header(std::vector<std::string>& lines, std::string_view name, std::string_view value,
                   HeaderKind kind) {
    const std::string safe = header_safe(value);
    std::string line = std::string(name) + ":";
    if (!isEightBit(safe)) {
        lines.push_back(line + " " + safe);
        return;
    }
    std::vector<Piece> pieces = split(" " + safe, kind);
    pieces = encodeRuns(std::move(pieces));
    for (const auto& piece : pieces) {
        const bool tooLong = line.size() + piece.blanks.size() + piece.text.size() > kFoldAt;
        if (tooLong && !piece.blanks.empty() && line.find_first_not_of(" \t", name.size() + 1) != std::string::npos) {
            lines.push_back(std::move(line));
            line.clear();
        }
        line += piece.blanks + piece.text;
    }
    lines.push_back(std::move(line));
}

void append_header_line(std::vector<std::string>& lines, std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !isEightBit(line.substr(colon + 1))) {
        lines.push_back(header_safe(line));
        return;
    }
    std::string_view value = line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    append_header(lines, line.substr(0, colon), value, HeaderKind::Text);
}

std::string attachment_disposition(std::string_view fileName) {
    const std::string safe = header_safe(fileName);
    std::string quoted;
    for (char c : safe) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    if (!isEightBit(safe)) return "attachment; filename=\"" + quoted + "\"";
    // Readers that know RFC 2231 take the first name; older ones the quoted
    // encoded word after it.
    std::string extended = "windows-1252''";
    for (char c : safe) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos) {
            extended += c;
        } else {
            extended += '%';
            extended += kHex[b >> 4];
            extended += kHex[b & 15];
        }
    }
    std::string words;
    for (const auto& word : encodedWords(safe)) words += (words.empty() ? "" : " ") + word;
    return "attachment; filename*=" + extended + "; filename=\"" + words + "\"";
}

}  // namespace qc::transport
