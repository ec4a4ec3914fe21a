#include "merge/data_file.h"

#include <sys/stat.h>

#include <algorithm>

#include "addresses/address_entry.h"
#include "common/file_error.h"
#include "common/files.h"
#include "common/text.h"

namespace qc::merge {
namespace {

std::string plural(std::size_t n, const char* one, const char* many) {
    return toDecimal(static_cast<long long>(n)) + " " + (n == 1 ? one : many);
}

}  // namespace

std::shared_ptr<const DataTable> readDataTable(const std::string& path) {
    return std::make_shared<const DataTable>(parseCsv(decodeDataText(readFile(path))));
}

FileStamp fileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    // Seconds and nanoseconds make one number: 5 s and 20 ns give 5000000020.
    return {static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
            static_cast<long long>(st.st_size)};
}

DataFile openDataFile(const std::string& path) {
    // The stamp is taken before the read, so a file saved during the read still looks changed at
    // the next refresh.
    DataFile data{path, nullptr, fileStamp(path)};
    if (data.named()) try {
            data.table = readDataTable(path);
        } catch (const FileError&) {
            // The table stays none: what uses it says the file cannot be opened.
        }
    return data;
}

bool refreshDataFile(DataFile& data) {
    // A file missing both times has equal stamps and is not tried again; one that has vanished
    // since differs, and opening it anew leaves the table none.
    if (!data.named() || fileStamp(data.path) == data.stamp) return false;
    data = openDataFile(data.path);
    return true;
}

std::string storedDataPath(const std::string& chosen, const std::string& workingDirectory) {
    std::string dir = workingDirectory;
    // The closing slash keeps "/data" from matching "/database/m.csv".
    if (dir.empty() || dir.back() != '/') dir += '/';
    if (chosen.size() > dir.size() && chosen.compare(0, dir.size(), dir) == 0)
        return chosen.substr(dir.size());
    return chosen;
}

std::string dataSummary(const DataFile& data) {
    if (!data.named()) return "";
    const std::size_t slash = data.path.rfind('/');
    const std::string name = slash == std::string::npos ? data.path : data.path.substr(slash + 1);
    if (!data.table) return "Cannot open file " + data.path;
    std::string text = name + ": " + plural(data.table->rows(), "row", "rows");
    if (data.table->addressColumn() == DataTable::npos)
        text += ", no address column";
    else if (data.table->addressesTwice() > 0)
        text += ", " + plural(data.table->addressesTwice(), "address twice", "addresses twice");
    return text;
}

std::vector<std::string> rowEntries(const DataTable& table) {
    std::vector<std::string> entries;
    const std::size_t mail = table.addressColumn();
    if (mail == DataTable::npos) return entries;
    const std::size_t name = table.column("name");
    const std::size_t first = table.column("first name");
    const std::size_t last = table.column("last name");
    entries.reserve(table.rows());
    for (std::size_t r = 0; r < table.rows(); ++r) {
        const std::vector<addresses::EntryAddress> found = addresses::EntryAddresses(table.value(r, mail));
        if (found.empty() || found.front().mail.empty()) continue;
        std::string who;
        if (name != DataTable::npos) {
            who = addresses::trimBlanks(table.value(r, name));
        } else {
            if (first != DataTable::npos) who = addresses::trimBlanks(table.value(r, first));
            if (last != DataTable::npos) {
                const std::string_view l = addresses::trimBlanks(table.value(r, last));
                if (!who.empty() && !l.empty()) who += ' ';
                who += l;
            }
        }
        // The entry reads back as the row's name and addresses, whatever the name holds.
        std::string entry = addresses::EntryText(who, found.front().mail);
        for (std::size_t k = 1; k < found.size(); ++k) entry += ", " + found[k].mail;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<std::string> rowAttachments(const DataTable& table, std::size_t row) {
    std::vector<std::string> files;
    const std::size_t column = table.roles().files;
    if (column == DataTable::npos || row == DataTable::npos) return files;
    std::string_view rest = table.value(row, column);
    while (!rest.empty()) {
        const std::size_t semicolon = std::min(rest.find(';'), rest.size());
        const std::string_view path = addresses::trimBlanks(rest.substr(0, semicolon));
        if (!path.empty()) files.emplace_back(path);
        rest.remove_prefix(std::min(semicolon + 1, rest.size()));
    }
    return files;
}

}  // namespace qc::merge
