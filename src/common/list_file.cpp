/*
 * Splits text into lines and joins entries back into text, with one scanner, forEachListLine,
 * behind the reading side. Loading and saving add the file access around parseListText and
 * formatListText.
 */
#include "common/list_file.h"

#include <cstring>

#include "common/file_text.h"
#include "common/files.h"

namespace qc {

// The views handed to line point into text, so a callback that keeps them must copy, as
// parseListText does. "a\r\nb\n\nc" gives "a", "b", "" and "c".
void forEachListLine(std::string_view text, const std::function<void(std::string_view)>& line) {
    if (const void* nul = std::memchr(text.data(), '\0', text.size()))
        text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
    std::size_t start = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        line(text.substr(start, i - start));
        // Steps over the LF of a CR LF pair, which would otherwise count as an extra empty line.
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // "a\n" is one line, not two: nothing is left after its line end.
    if (start < n) line(text.substr(start));
}

std::vector<std::string> parseListText(std::string_view text) {
    std::vector<std::string> lines;
    forEachListLine(text, [&](std::string_view l) { lines.emplace_back(l); });
    return lines;
}

std::string formatListText(const std::vector<std::string>& entries) {
    std::size_t size = 0;
    for (const auto& e : entries) size += e.size() + 2;
    std::string out;
    out.reserve(size);
    for (const auto& e : entries) {
        // The search starts at this entry, or it would blank the line ends written for earlier
        // ones.
        const std::size_t at = out.size();
        out += e;
        // An entry is one line: a line break pasted into it goes as a blank,
        // or it would come back as several entries (or INI lines) when read.
        for (std::size_t i = out.find_first_of("\r\n", at); i != std::string::npos;
             i = out.find_first_of("\r\n", i + 1))
            out[i] = ' ';
        out += "\r\n";
    }
    return out;
}

std::vector<std::string> loadListFile(const std::string& path) {
    return parseListText(readTextFile(path));
}

void saveListFile(const std::string& path, const std::vector<std::string>& entries) {
    writeFileSafely(path, formatListText(entries));
}

}  // namespace qc
