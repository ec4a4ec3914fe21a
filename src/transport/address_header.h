#pragma once
// The pieces of an address field (From, To, CC, Sender, Reply-To) as RFC 5322
// and RFC 2047 want them: an address as typed and never encoded, a display
// name as typed when it is a valid phrase in ASCII, as a quoted string when it
// holds a special, as encoded words when it holds characters outside ASCII;
// comments with their words outside ASCII encoded.
#include <string_view>
#include <vector>

#include "transport/header_folder.h"

namespace qc::transport {

// The value's pieces; the first keeps the blanks the value starts with.
std::vector<HeaderPiece> address_pieces(std::string_view value);

}  // namespace qc::transport
