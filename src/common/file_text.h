#pragma once
// The reading rule of every text file the program opens: bytes that are valid
// UTF-8 (a byte order mark before them dropped) are UTF-8; anything else is
// Windows-1252, which is how every file of the older program reads exactly.
// The text ends at a NUL byte, as it does for every reader of the program.
// Files are written as UTF-8 without a mark, so a pure-ASCII file is byte for
// byte what it was.
#include <optional>
#include <string>
#include <string_view>

namespace qc {

// The file's bytes as the program's text (UTF-8).
std::string decodeFileText(std::string_view bytes);
// The file's text by that rule, or nothing when it cannot be opened.
std::optional<std::string> tryReadTextFile(const std::string& path);
// The file's text by that rule; throws FileError "Cannot open file %s".
std::string readTextFile(const std::string& path);

}  // namespace qc
