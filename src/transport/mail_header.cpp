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
        while (i < value.size() && is_blank(value[i])) piece.blanks += value[i++];
        const std::size_t start = i;
        while (i < value.size() && !is_blank(value[i])) ++i;
        piece.text = value.substr(start, i - start);
        piece.encode = !is_ascii(piece.text) || piece.text.size() > kLongestPlainWord;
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
    if (kind == HeaderKind::Text && is_ascii(safe) && name.size() + 2 + safe.size() <= kLongestLine) {
        lines.push_back(std::string(name) + ": " + safe);
        return;
    }
    const std::string padded = " " + safe;
    fold_header(lines, name, kind == HeaderKind::Text ? textPieces(padded) : address_pieces(padded));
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
    if (is_ascii(line.substr(colon + 1)) && line.size() <= kLongestLine) {
        lines.push_back(header_safe(line));
        return;
    }
    std::string_view value = line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    append_header(lines, line.substr(0, colon), value, HeaderKind::Text);
}

std::string attachment_disposition(std::string_view fileName) {
    const std::string safe = header_safe(fileName);
    if (is_ascii(safe)) {
        std::string quoted;
        for (char c : safe) {
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        return "attachment; filename=\"" + quoted + "\"";
    }
    // Readers that know RFC 2231 take the first name, in sections short enough
    // for a line and never splitting a character; older ones take the quoted
    // encoded words after it, as common mail programs write them.
    std::vector<std::string> sections(1, "utf-8''");
    for (std::size_t i = 0; i < safe.size();) {
        const std::size_t size = utf8_char_length(std::string_view(safe).substr(i));
        std::string escaped;
        for (std::size_t k = i; k < i + size; ++k) {
            if (isAttributeChar(safe[k]))
                escaped += safe[k];
            else
                append_hex_escape(escaped, '%', static_cast<unsigned char>(safe[k]));
        }
        if (sections.back().size() + escaped.size() > kFoldAt - 16) sections.emplace_back();
        sections.back() += escaped;
        i += size;
    }
    std::string disposition = "attachment";
    if (sections.size() == 1) {
        disposition += "; filename*=" + sections.front();
    } else {
        for (std::size_t n = 0; n < sections.size(); ++n)
            disposition += "; filename*" + std::to_string(n) + "*=" + sections[n];
    }
    // Short enough that ' filename="' and the first word keep within a line.
    EncodedText words(safe);
    std::string fallback;
    while (!words.done())
        fallback += (fallback.empty() ? "" : " ") + words.next(kFoldAt - 16 - kEncodedWordOverhead);
    return disposition + "; filename=\"" + fallback + "\"";
}

void append_disposition(std::vector<std::string>& lines, std::string_view disposition) {
    const std::string line = "Content-Disposition: " + std::string(disposition);
    if (line.size() <= kFoldAt || disposition.find("filename*") == std::string_view::npos) {
        append_long_line(lines, line);
        return;
    }
    // An encoded name folds after each parameter and between its words.
    std::size_t start = 0;
    while (line.size() - start > kFoldAt) {
        std::size_t cut = line.find_last_of(' ', start + kFoldAt);
        if (cut == std::string::npos || cut <= start) cut = line.find(' ', start + 1);
        if (cut == std::string::npos) break;
        lines.push_back(line.substr(start, cut - start));
        start = cut;
    }
    lines.push_back(line.substr(start));
}

}  // namespace qc::transport
