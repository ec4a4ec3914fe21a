#pragma once
// The data file's fields in a mail's text: "{Column name}" becomes the
// recipient's value of that column. The header is matched without regard to
// letter case; a name that heads no column stays as typed, as any text that
// is no macro does. A value is put in as it is and not looked at again.
#include <cstddef>
#include <string>
#include <string_view>

#include "merge/data_table.h"

namespace qc::merge {

// row: the recipient's row, or DataTable::npos for a recipient without one,
// whose fields are all empty.
std::string expandFields(std::string_view text, const DataTable& table, std::size_t row);

}  // namespace qc::merge
