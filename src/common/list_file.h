#pragma once
// The list text file: one entry a line. Read: CR LF, a lone CR and a lone LF
// each end a line, text after the last line end is one more line, a NUL byte
// ends the text, empty lines are entries. Written: CR LF after every entry,
// and a CR or LF inside an entry as a blank.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qc {

// Calls line for each line of the text by the reading rules above, without copying.
void forEachListLine(std::string_view text, const std::function<void(std::string_view)>& line);
std::vector<std::string> parseListText(std::string_view text);
std::string formatListText(const std::vector<std::string>& entries);
// Throws FileError "Cannot open file %s".
std::vector<std::string> loadListFile(const std::string& path);
// Throws FileError "Cannot create file %s" / "Unable to write to %s".
void saveListFile(const std::string& path, const std::vector<std::string>& entries);

}  // namespace qc
