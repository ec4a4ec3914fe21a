// decode_base64 on arbitrary lines never fails, and what encode_base64 writes
// decodes to the bytes it was given.
#include "common/list_file.h"
#include "fuzz_support.h"
#include "transport/ip_misc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc::fuzz;
    using namespace qc::transport;
    const std::string_view input = bytes(data, size);
    const std::string decoded = decode_base64(qc::parseListText(input));
    check(decoded.size() <= size, "more bytes decoded than characters read");
    const auto lines = encode_base64(input);
    for (std::size_t i = 0; i < lines.size(); ++i)
        check(lines[i].size() == 60 || (i + 1 == lines.size() && lines[i].size() <= 60), "base64 line length",
              lines[i]);
    check(decode_base64(lines) == input, "base64 round trip", input);
    return 0;
}
