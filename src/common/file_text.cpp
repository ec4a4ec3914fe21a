#include "common/file_text.h"

#include "common/file_error.h"
#include "common/files.h"
#include "common/utf8.h"

namespace qc {

std::string decodeFileText(std::string_view bytes) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    // Every reader ends the text at a NUL byte, so what follows one is no text.
    bytes = bytes.substr(0, bytes.find('\0'));
    const std::string_view body = bytes.substr(0, kMark.size()) == kMark ? bytes.substr(kMark.size()) : bytes;
    if (isValidUtf8(body)) return std::string(body);
    return windows1252ToUtf8(bytes);
}

std::optional<std::string> tryReadTextFile(const std::string& path) {
    auto data = tryReadFile(path);
    if (!data) return std::nullopt;
    return decodeFileText(*data);
}

std::string readTextFile(const std::string& path) {
    auto text = tryReadTextFile(path);
    if (!text) throw FileError::cannotOpen(path);
    return std::move(*text);
}

}  // namespace qc
