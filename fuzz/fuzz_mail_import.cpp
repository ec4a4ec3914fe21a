// The import of senders from saved mail on arbitrary bytes: one entry per
// From line, none holding a line end.
#include "addresses/mail_import.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc::fuzz;
    const auto entries = qc::addresses::fromLineEntries(bytes(data, size));
    check(entries.size() <= size / 5, "more entries than From lines could give");
    for (const auto& e : entries)
        check(e.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos, "entry holds a line end",
              e);
    return 0;
}
