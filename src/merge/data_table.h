#pragma once
// A data file's rows as the mailing meets them: columns found by their header
// without regard to letter case, and each row found by the address key of a
// recipient entry, as the group tools compare addresses.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "merge/csv_reader.h"

namespace qc::merge {

// What the columns of a data file are for, worked out once when it is read:
// npos for a role no column has. Every other column is a field.
struct ColumnRoles {
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t address = none;
    std::size_t files = none;  // "attachment", else "attachments"
    std::size_t cc = none;
    std::size_t bcc = none;
    std::size_t replyTo = none;
};

class DataTable {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    explicit DataTable(CsvTable cells);

    std::size_t rows() const { return cells_.rows(); }
    std::size_t columns() const { return cells_.columns(); }
    // The header as it reads, blanks around it removed.
    std::string_view columnName(std::size_t column) const;
    std::string_view value(std::size_t row, std::size_t column) const { return cells_.value(row, column); }

    // The first column of that header, compared without regard to letter
    // case; npos when there is none.
    std::size_t column(std::string_view name) const;
    // The column headed "email", "e-mail", "mail" or "address", or else the
    // first column whose values all hold an "@"; npos when there is none.
    std::size_t addressColumn() const { return roles_.address; }
    const ColumnRoles& roles() const { return roles_; }
    // The row of the recipient entry's address; the first of two rows with
    // one address. npos when no row names it.
    std::size_t rowFor(std::string_view entry) const;
    // Addresses that more than one row names.
    std::size_t addressesTwice() const { return twice_; }

private:
    CsvTable cells_;
    std::vector<std::string_view> names_;
    std::unordered_map<std::string, std::size_t> byName_;  // lower-cased header → first column
    ColumnRoles roles_;
    std::unordered_map<std::string, std::size_t> byKey_;  // address key → first row
    std::size_t twice_ = 0;
};

}  // namespace qc::merge
