#include "merge/data_table.h"

#include "addresses/address_entry.h"
#include "common/text.h"

namespace qc::merge {
namespace {

bool allHoldAt(const CsvTable& cells, std::size_t column) {
    bool any = false;
    for (std::size_t r = 0; r < cells.rows(); ++r) {
        const std::string_view v = addresses::trimBlanks(cells.value(r, column));
        // Blank cells are passed over, but a column of nothing but blanks fails, as does a table
        // without rows.
        if (v.empty()) continue;
        if (v.find('@') == std::string_view::npos) return false;
        any = true;
    }
    return any;
}

}  // namespace

DataTable::DataTable(CsvTable cells) : cells_(std::move(cells)) {
    names_.reserve(cells_.columns());
    for (std::size_t c = 0; c < cells_.columns(); ++c) {
        names_.push_back(addresses::trimBlanks(cells_.header(c)));
        if (!names_.back().empty()) byName_.emplace(lowerCase(names_.back()), c);
    }
    roles_.files = column("attachment");
    if (roles_.files == npos) roles_.files = column("attachments");
    roles_.cc = column("Cc");
    roles_.bcc = column("Bcc");
    roles_.replyTo = column("Reply-To");
    std::size_t& address = roles_.address;
    for (const char* name : {"email", "e-mail", "mail", "address"}) {
        address = column(name);
        if (address != npos) break;
    }
    for (std::size_t c = 0; address == npos && c < cells_.columns(); ++c)
        if (allHoldAt(cells_, c)) address = c;
    if (address == npos) return;

    byKey_.reserve(rows());
    std::unordered_map<std::string_view, bool> counted;  // the keys already counted twice
    for (std::size_t r = 0; r < rows(); ++r) {
        std::string key = addresses::AddressKey(value(r, roles_.address));
        if (key.empty()) continue;
        auto [it, added] = byKey_.emplace(std::move(key), r);
        if (!added && counted.emplace(it->first, true).second) ++twice_;
    }
}

std::string_view DataTable::columnName(std::size_t column) const {
    return names_[column];
}

std::size_t DataTable::column(std::string_view name) const {
    auto it = byName_.find(lowerCase(addresses::trimBlanks(name)));
    return it == byName_.end() ? npos : it->second;
}

std::size_t DataTable::rowFor(std::string_view entry) const {
    if (byKey_.empty()) return npos;
    auto it = byKey_.find(addresses::AddressKey(entry));
    return it == byKey_.end() ? npos : it->second;
}

}  // namespace qc::merge
