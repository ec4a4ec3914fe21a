#include "merge/field_macros.h"

namespace qc::merge {

std::string expandFields(std::string_view text, const DataTable& table, std::size_t row, ValueEscape escape) {
    std::string out;
    std::size_t done = 0;  // text before this is in out
    std::size_t from = 0;
    for (;;) {
        const std::size_t close = text.find('}', from);
        if (close == std::string_view::npos) break;
        // The innermost brace pair: in "{a{Name}" the field is Name.
        const std::size_t open = text.rfind('{', close);
        if (open == std::string_view::npos || open < from) {
            from = close + 1;
            continue;
        }
        const std::size_t column = table.column(text.substr(open + 1, close - open - 1));
        if (column != DataTable::npos) {
            if (out.empty()) out.reserve(text.size() + 64);
            out.append(text.substr(done, open - done));
            if (row != DataTable::npos) {
                if (escape)
                    out.append(escape(table.value(row, column)));
                else
                    out.append(table.value(row, column));
            }
            done = close + 1;
        }
        from = close + 1;
    }
    if (done == 0) return std::string(text);
    out.append(text.substr(done));
    return out;
}

}  // namespace qc::merge
