#include "merge/csv_reader.h"

#include "common/file_text.h"
#include "common/text.h"
#include "common/utf8.h"

namespace qc::merge {

std::string_view CsvTable::cell(std::size_t row, std::size_t column) const {
    const std::size_t i = row * columns_ + column;
    return std::string_view(cells_).substr(starts_[i], starts_[i + 1] - starts_[i]);
}

char detectSeparator(std::string_view text) {
    std::size_t comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\r' || c == '\n') break;
        comma += c == ',';
        semicolon += c == ';';
        tab += c == '\t';
    }
    if (semicolon > comma && semicolon >= tab) return ';';
    if (tab > comma && tab > semicolon) return '\t';
    return ',';
}

namespace {

// The separator a first line "sep=x" names (letter case aside), and the text
// after that line; 0 when the text starts otherwise.
char namedSeparator(std::string_view& text) {
    if (text.size() < 5 || lowerCase(text.substr(0, 4)) != "sep=") return 0;
    const char sep = text[4];
    if (sep == '"' || sep == '\r' || sep == '\n') return 0;
    const std::string_view rest = text.substr(5);
    if (!rest.empty() && rest.front() != '\r' && rest.front() != '\n') return 0;
    text = rest.substr(rest.starts_with("\r\n") ? 2 : rest.empty() ? 0 : 1);
    return sep;
}

// UTF-16 text after its byte order mark, as UTF-8: a pair of surrogates is one
// character, a lone one and an odd last byte are U+FFFD, and the text ends at
// a NUL character as every text of the program does.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    const auto unitAt = [&](std::size_t at) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<char32_t>(bigEndian ? first << 8 | second : second << 8 | first);
    };
    std::string text;
    text.reserve(bytes.size() / 2 * 3 / 2);
    std::size_t at = 0;
    for (; at + 1 < bytes.size(); at += 2) {
        char32_t code = unitAt(at);
        if (code == 0) return text;
        if (code >= 0xD800 && code < 0xDC00 && at + 3 < bytes.size()) {
            const char32_t low = unitAt(at + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
        }
        appendUtf8(text, code >= 0xD800 && code < 0xE000 ? char32_t{0xFFFD} : code);
    }
    if (at < bytes.size()) appendUtf8(text, 0xFFFD);
    return text;
}

// Reads the rows one after the other into the table's cells.
class Parser {
public:
    Parser(std::string_view text, char separator, std::string& cells, std::vector<std::size_t>& starts)
        : text_(text), sep_(separator), cells_(cells), starts_(starts) {}

    // One row's fields appended to cells/starts; false at the end of the text.
    // A blank line gives a row of no field at all.
    bool row(std::size_t& fields) {
        fields = 0;
        if (pos_ >= text_.size()) return false;
        if (lineEnd()) return true;
        for (;;) {
            starts_.push_back(cells_.size());
            ++fields;
            field();
            if (pos_ >= text_.size() || lineEnd()) return true;
            ++pos_;  // the separator
        }
    }

private:
    // Steps over a line end at pos_; false when none stands there.
    bool lineEnd() {
        if (text_[pos_] == '\n') {
            ++pos_;
            return true;
        }
        if (text_[pos_] == '\r') {
            pos_ += (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ? 2 : 1;
            return true;
        }
        return false;
    }

    void field() {
        if (pos_ < text_.size() && text_[pos_] == '"') {
            ++pos_;
            for (;;) {
                const std::size_t quote = text_.find('"', pos_);
                if (quote == std::string_view::npos) {  // no closing quote: the rest of the text
                    cells_.append(text_.substr(pos_));
                    pos_ = text_.size();
                    return;
                }
                cells_.append(text_.substr(pos_, quote - pos_));
                pos_ = quote + 1;
                if (pos_ < text_.size() && text_[pos_] == '"') {
                    cells_.push_back('"');
                    ++pos_;
                    continue;
                }
                break;
            }
        }
        // Unquoted text, or what follows a closing quote, up to the separator
        // or the line end; a quote inside it is a quote.
        const std::size_t begin = pos_;
        while (pos_ < text_.size() && text_[pos_] != sep_ && text_[pos_] != '\n' && text_[pos_] != '\r')
            ++pos_;
        cells_.append(text_.substr(begin, pos_ - begin));
    }

    std::string_view text_;
    char sep_;
    std::string& cells_;
    std::vector<std::size_t>& starts_;
    std::size_t pos_ = 0;
};

}  // namespace

CsvTable parseCsv(std::string_view text) {
    CsvTable table;
    table.cells_.reserve(text.size());
    // The header decides the separator and the width; blank lines before it are skipped.
    std::size_t lead = 0;
    while (lead < text.size() && (text[lead] == '\r' || text[lead] == '\n')) ++lead;
    text.remove_prefix(lead);
    char separator = namedSeparator(text);
    if (separator == 0) separator = detectSeparator(text);
    Parser parser(text, separator, table.cells_, table.starts_);
    std::size_t fields = 0;
    while (parser.row(fields) && fields == 0) {
    }
    table.columns_ = fields;
    if (fields == 0) return table;
    while (parser.row(fields)) {
        if (fields == 0) continue;  // a blank line
        if (fields > table.columns_) {
            // The cells past the header's width go.
            const std::size_t keep = table.starts_.size() - (fields - table.columns_);
            table.cells_.resize(table.starts_[keep]);
            table.starts_.resize(keep);
        }
        for (; fields < table.columns_; ++fields) table.starts_.push_back(table.cells_.size());
    }
    table.starts_.push_back(table.cells_.size());
    return table;
}

std::string decodeDataText(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return utf16ToUtf8(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return utf16ToUtf8(bytes.substr(2), true);
    return decodeFileText(bytes);
}

}  // namespace qc::merge
