/*
 * Tests the first five characters of each line without regard to case; the length check comes
 * first, so shorter lines are skipped.
 */
#include "addresses/mail_import.h"

#include "addresses/address_entry.h"
#include "common/list_file.h"
#include "common/text.h"

namespace qc::addresses {

std::vector<std::string> fromLineEntries(std::string_view text) {
    std::vector<std::string> entries;
    forEachListLine(text, [&](std::string_view line) {
        if (line.size() >= 5 && equalNoCase(line.substr(0, 5), "from:"))
            entries.emplace_back(trimBlanks(line.substr(5)));
    });
    return entries;
}

}  // namespace qc::addresses
