#pragma once
// The data file's fields in a mail's text: "{Column name}" becomes the
// recipient's value of that column. The header is matched without regard to
// letter case; a name that heads no column stays as typed, as any text that
// is no macro does. A value is put in as it is and not looked at again.
// "{First name|friend}" is the field, or the text after "|" when the field
// is empty or there is no such column or row.
#include <cstddef>
#include <string>
#include <string_view>

#include "merge/data_table.h"

namespace qc::merge {

// How a value is put into a text of its own kind (Markdown, say), so that it
// shows as written there.
using ValueEscape = std::string (*)(std::string_view value);

// table: none without a data file; row: the recipient's row, or
// DataTable::npos for a recipient without one, whose fields are all empty.
// escape, when given, is applied to each value (a fallback is the message's
// own text and goes in as written).
std::string expandFields(std::string_view text, const DataTable* table, std::size_t row,
                         ValueEscape escape = nullptr);

}  // namespace qc::merge
