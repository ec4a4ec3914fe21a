#pragma once
// The generated texts the message menu inserts.
#include <string>
#include <string_view>

namespace qc::message {

// The first character of barChar repeated length times; empty when barChar is.
std::string barText(std::string_view barChar, long length);

// A text file's text to insert (read by the reading rule of text files): its lines (ended by CR LF, a lone CR
// or a lone LF, the text ending at a NUL byte) each followed by CR LF, the last one too.
std::string fileInsertionText(std::string_view text);

}  // namespace qc::message
