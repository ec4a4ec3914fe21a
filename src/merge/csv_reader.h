#pragma once
// The data file's text as a table of cells (RFC 4180): fields in double
// quotes may hold the separator, line breaks and doubled quotes; a line ends
// at CR LF, a lone CR or a lone LF. The separator is the one a first line
// "sep=;" names, as spreadsheet programs write it (that line is no row), else
// ",", ";" or tab, whichever the header line holds most often outside quotes
// ("," when it holds none).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qc::merge {

// The cells of every row in one text, row after row, each row as wide as the
// header: a short row gets empty cells, the cells past the header's width are
// dropped. Blank lines are no rows.
class CsvTable {
public:
    std::size_t columns() const { return columns_; }
    // Rows after the header.
    std::size_t rows() const { return columns_ == 0 ? 0 : (starts_.size() - 1) / columns_ - 1; }
    std::string_view header(std::size_t column) const { return cell(0, column); }
    // Row 0 is the header; the data rows are 1 to rows().
    std::string_view cell(std::size_t row, std::size_t column) const;
    // The cell of data row (from 0).
    std::string_view value(std::size_t row, std::size_t column) const { return cell(row + 1, column); }

private:
    friend CsvTable parseCsv(std::string_view text);
    std::string cells_;                // every cell's text, one after the other
    std::vector<std::size_t> starts_;  // where each cell starts; one more at the end
    std::size_t columns_ = 0;
};

char detectSeparator(std::string_view text);
CsvTable parseCsv(std::string_view text);

// The data file's bytes as text: UTF-16 (little or big endian) when it starts
// with that byte order mark, as spreadsheet programs save "Unicode text";
// else the reading rule of every text file.
std::string decodeDataText(std::string_view bytes);

}  // namespace qc::merge
