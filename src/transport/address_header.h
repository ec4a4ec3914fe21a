#pragma once
// The pieces of an address field (From, To, CC, Sender, Reply-To) as RFC 5322
// and RFC 2047 want them: an address as typed and never encoded, a display
// name as typed when it is a valid phrase in ASCII, as a quoted string when it
// holds a special, as encoded words when it holds characters outside ASCII;
// comments with their words outside ASCII encoded.
#include <string>
#include <string_view>
#include <vector>

#include "transport/header_folder.h"

namespace qc::transport {

// The text in double quotes, a backslash before each '"' and '\\'.
std::string quotedString(std::string_view text);

// The value's pieces; the first keeps the blanks the value starts with.
std::vector<HeaderPiece> addressPieces(std::string_view value);

// The addresses of a field's mailboxes as addressPieces writes them (each
// domain in ASCII form): the mail's envelope is taken from the same reading,
// so the server gets the recipients a reader of the header sees. Only
// addresses with text on both sides of an "@" count.
std::vector<std::string> headerAddresses(std::string_view value);

// One mailbox, name and address, as an address field reads it back exactly:
// "Ann Lee <ann@x.y>", "\"Team @ Home\" <t@x.y>"; the address alone without a
// name.
std::string mailboxText(std::string_view name, std::string_view address);

}  // namespace qc::transport
