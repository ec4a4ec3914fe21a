// The data file reader on arbitrary texts: every row is as wide as the header,
// the table written back with every cell quoted reads back the same, each
// row's address finds a row of that address, and fields put into a text
// never touch the text outside a brace pair; blocks resolve or fail as
// their check says.
#include "addresses/address_entry.h"
#include "fuzz_support.h"
#include "merge/csv_reader.h"
#include "merge/data_table.h"
#include "merge/field_macros.h"
#include "merge/text_blocks.h"

namespace {

std::string quoted(const qc::merge::CsvTable& t, char sep) {
    std::string out;
    for (std::size_t r = 0; r <= t.rows(); ++r) {
        for (std::size_t c = 0; c < t.columns(); ++c) {
            if (c) out += sep;
            out += '"';
            for (char ch : t.cell(r, c)) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            out += '"';
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc::fuzz;
    using namespace qc::merge;
    auto f = fields(bytes(data, size), 2);  // the data file's text, a text with fields
    const CsvTable cells = parseCsv(f[0]);
    if (cells.columns() == 0) return 0;
    const CsvTable again = parseCsv(quoted(cells, ','));
    check(again.columns() == cells.columns() && again.rows() == cells.rows(),
          "quoted table has another shape");
    for (std::size_t r = 0; r <= cells.rows(); ++r)
        for (std::size_t c = 0; c < cells.columns(); ++c)
            check(again.cell(r, c) == cells.cell(r, c), "quoted cell reads back otherwise", cells.cell(r, c));

    const DataTable table(parseCsv(f[0]));
    if (table.addressColumn() != DataTable::npos)
        for (std::size_t r = 0; r < table.rows(); ++r) {
            const std::string key = qc::addresses::AddressKey(table.value(r, table.addressColumn()));
            if (key.empty()) continue;
            const std::size_t found = table.rowFor(table.value(r, table.addressColumn()));
            check(found <= r && qc::addresses::AddressKey(table.value(found, table.addressColumn())) == key,
                  "a row's address finds another address", key);
        }
    const std::string expanded = expandFields(f[1], &table, table.rows() ? 0 : DataTable::npos);
    if (f[1].find('}') == std::string::npos) check(expanded == f[1], "a text without fields changed", f[1]);
    // Blocks keep a branch of the text or say why they cannot: never more
    // text than was written, the text alone where it has no braces, and a
    // check that agrees with the resolution.
    const std::size_t row = table.rows() ? 0 : DataTable::npos;
    bool resolved = true;
    try {
        const std::string kept = resolveBlocks(f[1], &table, row);
        check(kept.size() <= f[1].size(), "blocks made the text longer", f[1]);
        if (f[1].find('{') == std::string::npos) check(kept == f[1], "a text without blocks changed", f[1]);
    } catch (const BlockError&) {
        resolved = false;
    }
    bool checked = true;
    try {
        checkBlocks(f[1]);
    } catch (const BlockError&) {
        checked = false;
    }
    check(resolved == checked, "the check and the resolution disagree", f[1]);
    return 0;
}
