#include "format/markdown_escape.h"

namespace qc::format {

namespace {

bool isAsciiPunctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

}  // namespace

std::string escapeMarkdown(std::string_view value) {
    std::string out;
    out.reserve(value.size() + value.size() / 4);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
            out += ' ';
            continue;
        }
        if (isAsciiPunctuation(c)) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace qc::format
