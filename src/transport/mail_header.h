#pragma once
// Header lines that arrive intact: text outside ASCII goes as RFC 2047
// encoded words in UTF-8, display names with specials as quoted strings,
// addresses as they stand, and no value can add a line.
#include <string>
#include <string_view>
#include <vector>

namespace qc::transport {

enum class HeaderKind {
    Text,     // free text (Subject, Organization): any word may be encoded
    Address,  // mailboxes: names and comments are quoted or encoded, addresses never
};

// A CR or LF inside a value goes as a blank.
std::string headerSafe(std::string_view value);
// "Name: value" as one line, or folded into several when encoded words make it long.
void appendHeader(std::vector<std::string>& lines, std::string_view name, std::string_view value,
                  HeaderKind kind);
// A header line as it stands or, when it would pass the 998 characters a line
// of a mail may have, folded at its blanks.
void appendLongLine(std::vector<std::string>& lines, std::string line);
// An extra header line, whole ("Organization: Grün & Co"), made safe the same way.
void appendHeaderLine(std::vector<std::string>& lines, std::string_view line);
// The value of Content-Disposition for a file part: a short name in printable
// ASCII as a quoted "filename", any other as RFC 2231 "filename*=utf-8''..."
// alone (in sections when long), which every reader takes exactly.
std::string attachmentDisposition(std::string_view fileName);
// The value of Content-Type for a file part: its name in ASCII ("_" for each
// character outside it) for readers that know no RFC 2231.
std::string attachmentType(std::string_view fileName);
// "Name: value" for a field of parameters, folded after a parameter's ";"
// when the line would pass 76 characters.
void appendParameterHeader(std::vector<std::string>& lines, std::string_view name, std::string_view value);

}  // namespace qc::transport
