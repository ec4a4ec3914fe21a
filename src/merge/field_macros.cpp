#include "merge/field_macros.h"

namespace qc::merge {

std::string expandFields(std::string_view text, const DataTable* table, std::size_t row, ValueEscape escape) {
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
        std::string_view name = text.substr(open + 1, close - open - 1);
        const std::size_t bar = name.find('|');
        const bool fallback = bar != std::string_view::npos;
        if (fallback) name = name.substr(0, bar);
        const std::size_t column = table ? table->column(name) : DataTable::npos;
        if (column != DataTable::npos || fallback) {
            if (out.empty()) out.reserve(text.size() + 64);
            out.append(text.substr(done, open - done));
            const std::string_view value = column != DataTable::npos && row != DataTable::npos
                                               ? table->value(row, column)
                                               : std::string_view();
            if (fallback && value.empty()) {
                out.append(text.substr(open + 1 + bar + 1, close - (open + 1 + bar + 1)));
            } else if (escape) {
                out.append(escape(value));
            } else {
                out.append(value);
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
