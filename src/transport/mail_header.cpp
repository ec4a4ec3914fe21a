#include "transport/mail_header.h"

#include <algorithm>

#include "transport/ip_misc.h"

namespace qc::transport {

namespace {

constexpr std::string_view kWordStart = "=?windows-1252?Q?";
constexpr std::string_view kWordEnd = "?=";
constexpr std::size_t kLongestWord = 75;
constexpr std::size_t kFoldAt = 76;
// The longest line a mail may carry, and the longest word that goes as it
// stands in free text: a longer one goes as encoded words, which can be folded.
constexpr std::size_t kLongestLine = 998;
constexpr std::size_t kLongestPlainWord = 900;

bool isEightBit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 128; });
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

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
            piece.text.assign(1, value[i++]);
        } else {
            const char* stops = kind == HeaderKind::Address ? " \t\",;:(<" : " \t";
            i = std::min(value.find_first_of(stops, i), value.size());
            piece.text = value.substr(start, i - start);
            piece.encode = isEightBit(piece.text) ||
                           (kind == HeaderKind::Text && piece.text.size() > kLongestPlainWord);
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
        append_hex_escape(out, '=', b);
    }
}

// Encoded text that fits in room characters, never splitting an "=XX"; the
// bytes taken leave the front of text.
std::string takeEncoded(std::string_view& text, std::size_t room) {
    std::string payload;
    while (!text.empty()) {
        std::string one;
        appendEncodedByte(one, static_cast<unsigned char>(text.front()));
        if (payload.size() + one.size() > room && !payload.empty()) break;
        payload += one;
        text.remove_prefix(1);
    }
    return payload;
}

std::size_t encodedLength(std::string_view text) {
    std::string_view rest = text;
    return takeEncoded(rest, std::string::npos).size();
}

constexpr std::size_t kWordOverhead = kWordStart.size() + kWordEnd.size();

// The text as encoded words of at most 75 characters each.
std::vector<std::string> encodedWords(std::string_view text) {
    std::vector<std::string> words;
    do
        words.push_back(std::string(kWordStart) + takeEncoded(text, kLongestWord - kWordOverhead) +
                        std::string(kWordEnd));
    while (!text.empty());
    return words;
}

// Neighbouring pieces to be encoded, with the blanks between them, go into one run.
std::vector<Piece> joinRuns(std::vector<Piece> pieces) {
    std::vector<Piece> out;
    for (auto& piece : pieces) {
        if (piece.encode && !out.empty() && out.back().encode && !piece.blanks.empty())
            out.back().text += piece.blanks + piece.text;
        else
            out.push_back(std::move(piece));
    }
    return out;
}

// Builds the header lines, folding at blanks so that lines keep within 76
// characters where a blank allows. A run goes as as many encoded words as it
// needs; the blanks between two encoded words carry no text.
class Folder {
public:
    Folder(std::vector<std::string>& lines, std::string_view name)
        : lines_(lines), line_(std::string(name) + ":") {
        nameLength_ = line_.size();
    }
    ~Folder() { lines_.push_back(std::move(line_)); }

    void plain(const Piece& piece) {
        if (line_.size() + piece.blanks.size() + piece.text.size() > kFoldAt) fold(piece.blanks);
        line_ += piece.blanks + piece.text;
    }

    void encoded(const Piece& piece) {
        std::string_view rest = piece.text;
        std::string blanks = piece.blanks;
        while (!rest.empty()) {
            const std::size_t used = line_.size() + blanks.size() + kWordOverhead;
            std::size_t room = used < kFoldAt ? kFoldAt - used : 0;
            if (room < encodedLength(rest) && room < 20 && fold(blanks))
                room = kFoldAt - blanks.size() - kWordOverhead;
            room = std::min(room, kLongestWord - kWordOverhead);
            line_ += blanks;
            line_ += kWordStart;
            line_ += takeEncoded(rest, room);
            line_ += kWordEnd;
            blanks.assign(1, ' ');
        }
    }

private:
    // Starts a new line when there is a blank to fold at and text on this one.
    bool fold(const std::string& blanks) {
        if (blanks.empty() || line_.find_first_not_of(" \t", nameLength_) == std::string::npos) return false;
        lines_.push_back(std::move(line_));
        line_.clear();
        return true;
    }

    std::vector<std::string>& lines_;
    std::string line_;
    std::size_t nameLength_;
};

}  // namespace

std::string header_safe(std::string_view value) {
    std::string safe(value);
    std::replace_if(
        safe.begin(), safe.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return safe;
}

void append_header(std::vector<std::string>& lines, std::string_view name, std::string_view value,
                   HeaderKind kind) {
    const std::string safe = header_safe(value);
    if (!isEightBit(safe) && name.size() + 2 + safe.size() <= kLongestLine) {
        lines.push_back(std::string(name) + ": " + safe);
        return;
    }
    Folder folder(lines, name);
    std::string padded(1, ' ');
    padded += safe;
    for (const auto& piece : joinRuns(split(padded, kind))) {
        if (piece.encode)
            folder.encoded(piece);
        else
            folder.plain(piece);
    }
}

void append_long_line(std::vector<std::string>& lines, std::string line) {
    while (line.size() > kLongestLine) {
        // The fold goes before the last blank that keeps this line within the
        // limit; unfolding gives the line back as it was.
        const std::size_t cut = line.find_last_of(" \t", kLongestLine);
        if (cut == std::string::npos || cut == 0) break;
        lines.push_back(line.substr(0, cut));
        line.erase(0, cut);
    }
    lines.push_back(std::move(line));
}

void append_header_line(std::vector<std::string>& lines, std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        append_long_line(lines, header_safe(line));
        return;
    }
    if (!isEightBit(line.substr(colon + 1)) && line.size() <= kLongestLine) {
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
            append_hex_escape(extended, '%', b);
        }
    }
    std::string words;
    for (const auto& word : encodedWords(safe)) words += (words.empty() ? "" : " ") + word;
    return "attachment; filename*=" + extended + "; filename=\"" + words + "\"";
}

}  // namespace qc::transport
