// The list text reader (group, recipient, exclusion and saved mail files) on
// arbitrary bytes: no entry holds a line end or a NUL, and the entries written
// back read as the same entries.
#include "common/list_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc::fuzz;
    const std::string_view text = bytes(data, size);
    const auto entries = qc::parseListText(text);
    std::size_t seen = 0;
    qc::forEachListLine(text, [&](std::string_view line) {
        check(seen < entries.size() && line == entries[seen], "line-by-line reading differs");
        ++seen;
    });
    check(seen == entries.size(), "line-by-line reading differs in count");
    for (const auto& e : entries)
        check(e.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
              "entry holds a line end or NUL", e);
    check(qc::parseListText(qc::formatListText(entries)) == entries, "written entries read differently",
          text);
    return 0;
}
