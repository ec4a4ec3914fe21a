#include "transport/mail_header.h"

#include <algorithm>

#include "transport/address_header.h"
#include "transport/encoded_words.h"
#include "transport/header_folder.h"
#include "transport/ip_misc.h"

namespace qc::transport {

namespace {

// Free text splits at blanks; a word outside ASCII, or too long for a line,
// goes as encoded words.
std::vector<HeaderPiece> textPieces(std::string_view value) {
    std::vector<HeaderPiece> pieces;
    std::size_t i = 0;
    while (i < value.size()) {
        HeaderPiece piece;
        while (i < value.size() && isBlank(value[i])) piece.blanks += value[i++];
        const std::size_t start = i;
        while (i < value.size() && !isBlank(value[i])) ++i;
        piece.text = value.substr(start, i - start);
        piece.encode = !isAscii(piece.text) || piece.text.size() > kLongestPlainWord;
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// A token of a MIME parameter value (RFC 2045 5.1, RFC 2231 7): what may
// stand after "*=" without a percent escape.
bool isAttributeChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos;
}

// What a quoted string may hold, with a backslash before '"' and '\\'.
bool isPrintableAscii(char c) {
    return c >= ' ' && c <= '~';
}

// The line folded before blanks so that each keeps within limit where a blank
// allows it, else ends at the first blank past it, and none is blanks alone;
// unfolding gives the line back as it was.
void foldAtBlanks(std::vector<std::string>& lines, std::string line, std::size_t limit) {
    while (line.size() > limit) {
        const std::size_t text = line.find_first_not_of(" \t");
        if (text == std::string::npos) break;
        std::size_t cut = line.find_last_of(" \t", limit);
        if (cut == std::string::npos || cut < text) cut = line.find_first_of(" \t", std::max(limit, text));
        if (cut == std::string::npos) break;
        lines.push_back(line.substr(0, cut));
        line.erase(0, cut);
    }
    lines.push_back(std::move(line));
}

constexpr std::string_view kDispositionField = "Content-Disposition: ";
// The longest section of an RFC 2231 name: with "; filename*NN*=" it keeps
// within a folded line.
constexpr std::size_t kSectionLength = kFoldAt - 16;

}  // namespace

std::string headerSafe(std::string_view value) {
    std::string safe(value);
    std::replace_if(
        safe.begin(), safe.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return safe;
}

void appendHeader(std::vector<std::string>& lines, std::string_view name, std::string_view value,
                  HeaderKind kind) {
    const std::string safe = headerSafe(value);
    if (kind == HeaderKind::Text && isAscii(safe) && name.size() + 2 + safe.size() <= kLongestLine) {
        lines.push_back(std::string(name) + ": " + safe);
        return;
    }
    const std::string padded = " " + safe;
    foldHeader(lines, name, kind == HeaderKind::Text ? textPieces(padded) : addressPieces(padded));
}

void appendLongLine(std::vector<std::string>& lines, std::string line) {
    foldAtBlanks(lines, std::move(line), kLongestLine);
}

void appendHeaderLine(std::vector<std::string>& lines, std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        appendLongLine(lines, headerSafe(line));
        return;
    }
    if (isAscii(line.substr(colon + 1)) && line.size() <= kLongestLine) {
        lines.push_back(headerSafe(line));
        return;
    }
    std::string_view value = line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    appendHeader(lines, line.substr(0, colon), value, HeaderKind::Text);
}

std::string attachmentDisposition(std::string_view fileName) {
    const std::string safe = headerSafe(fileName);
    const bool printable = std::all_of(safe.begin(), safe.end(), isPrintableAscii);
    const std::string quoted = "attachment; filename=" + quotedString(safe);
    if (printable && kDispositionField.size() + quoted.size() <= kFoldAt) return quoted;
    // RFC 2231: the name in UTF-8 with percent escapes, which holds every
    // byte exactly, in sections short enough for a folded line and never
    // splitting a character. It stands alone: a plain "filename" beside it is
    // a second parameter of the same name to a strict reader.
    std::vector<std::string> sections(1, "utf-8''");
    for (std::size_t i = 0; i < safe.size();) {
        const std::size_t size = utf8CharLength(std::string_view(safe).substr(i));
        const std::string escaped = percentEscaped(std::string_view(safe).substr(i, size), isAttributeChar);
        if (sections.back().size() + escaped.size() > kSectionLength) sections.emplace_back();
        sections.back() += escaped;
        i += size;
    }
    const std::string whole = "attachment; filename*=" + sections.front();
    if (sections.size() == 1 && kDispositionField.size() + whole.size() <= kFoldAt) return whole;
    std::string disposition = "attachment";
    for (std::size_t n = 0; n < sections.size(); ++n)
        disposition += "; filename*" + std::to_string(n) + "*=" + sections[n];
    return disposition;
}

std::string attachmentType(std::string_view fileName) {
    // Readers that know no RFC 2231 show this name: each character outside
    // printable ASCII as "_", so the extension still tells what the file is.
    const std::string safe = headerSafe(fileName);
    std::string plain;
    for (std::size_t i = 0; i < safe.size();) {
        const std::size_t size = utf8CharLength(std::string_view(safe).substr(i));
        plain += size == 1 && isPrintableAscii(safe[i]) ? safe[i] : '_';
        i += size;
    }
    return "application/octet-stream; name=" + quotedString(plain);
}

void appendParameterHeader(std::vector<std::string>& lines, std::string_view name, std::string_view value) {
    const std::string line = std::string(name) + ": " + std::string(value);
    // Folded after each parameter's ";" when the line is long; a parameter
    // still too long (a name in quotes) folds at its blanks.
    std::size_t start = 0;
    while (line.size() - start > kFoldAt) {
        const std::size_t cut = line.find("; ", start + 1);
        if (cut == std::string::npos) break;
        foldAtBlanks(lines, line.substr(start, cut + 1 - start), kFoldAt);
        start = cut + 1;
    }
    foldAtBlanks(lines, line.substr(start), kFoldAt);
}

}  // namespace qc::transport
