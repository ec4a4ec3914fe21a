#pragma once
// The message's data file: its path as the message file stores it, the
// table read from it, and what the page and the group list take from it.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "merge/data_table.h"

namespace qc::merge {

// The data file's table, its text UTF-16 by its byte order mark, else read by
// the file reading rule: valid UTF-8 (a BOM dropped), else Windows-1252.
// Throws FileError "Cannot open file %s".
std::shared_ptr<const DataTable> readDataTable(const std::string& path);

// When a file was last changed and how long it is, to tell whether it
// changed since it was read.
struct FileStamp {
    long long modified = -1;  // nanoseconds; -1: no such file
    long long size = -1;
    bool operator==(const FileStamp&) const = default;
};
FileStamp fileStamp(const std::string& path);

struct DataFile {
    std::string path;  // empty: no data file
    // The rows read from it; none when the file could not be read.
    std::shared_ptr<const DataTable> table;
    FileStamp stamp = {};  // the file as it was when read

    bool named() const { return !path.empty(); }
};

// The data file read from its path: its table, or none when it cannot be read.
DataFile openDataFile(const std::string& path);
// Reads the file again when it changed since it was read (the spreadsheet was
// saved anew); true when it did.
bool refreshDataFile(DataFile& data);

// The path as the message file keeps it: relative to the working directory
// when the file lies inside it, else as chosen.
std::string storedDataPath(const std::string& chosen, const std::string& workingDirectory);

// The "Merge data" line: the file's name and row count, and the addresses
// that two rows name ("members.csv: 120 rows, 2 addresses twice").
std::string dataSummary(const DataFile& data);

// An entry "Name <mail>" for each row that holds an address, in file order:
// the name from a "name" column, or "first name" and "last name", else the
// address alone; a cell of several addresses gives them all.
std::vector<std::string> rowEntries(const DataTable& table);

// The files that the row's "attachment" (or "attachments") column names,
// separated by ";", in that order.
std::vector<std::string> rowAttachments(const DataTable& table, std::size_t row);

}  // namespace qc::merge
