// seven2eight_quoteprint on arbitrary lines never fails, and a line written by
// eight2seven_quoteprint reads back as the line.
#include "fuzz_support.h"
#include "transport/ip_misc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc::fuzz;
    using namespace qc::transport;
    const std::string_view line = bytes(data, size);
    const std::string decoded = seven2eight_quoteprint(line);
    check(decoded.size() <= size, "decoded line longer than the encoded one");
    const std::string encoded = eight2seven_quoteprint(line);
    for (char c : encoded)
        check(static_cast<unsigned char>(c) < 128, "8-bit byte in quoted-printable", encoded);
    check(seven2eight_quoteprint(encoded) == line, "quoted-printable round trip", line);
    (void)eight2seven_german(line);
    return 0;
}
