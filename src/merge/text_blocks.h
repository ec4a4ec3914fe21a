#pragma once
// Text that depends on the data: "{if Amount}...{else}...{end}" keeps one
// branch for each recipient, by the value of a field of their row
// ("{if City = Oslo}", "{if City != Oslo}", letter case aside). Blocks nest.
// They are read from the message's own text before any macro or field is put
// in, so a value that holds "{end}" is text. A tag alone on its line takes the
// line with it, so that a block leaves no empty line behind.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "merge/data_table.h"

namespace qc::merge {

// A block that does not close or is misspelt: "Line 4: {if} without {end}.".
class BlockError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text with each block replaced by its branch for the row (npos, or no
// table: every field is empty). Throws BlockError naming the line, counted
// from 1; where names the text when it is not the body ("Subject: ...").
std::string resolveBlocks(std::string_view text, const DataTable* table, std::size_t row,
                          std::string_view where = {});

// Only checks the blocks, as resolveBlocks would; throws the same BlockError.
void checkBlocks(std::string_view text, std::string_view where = {});

}  // namespace qc::merge
