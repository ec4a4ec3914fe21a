#include "transport/ascii_domain.h"

#include <idn2.h>

#include "transport/encoded_words.h"

namespace qc::transport {

std::string asciiDomain(std::string_view address) {
    const std::size_t at = address.rfind('@');
    if (at == std::string_view::npos || isAscii(address.substr(at + 1))) return std::string(address);
    const std::string domain(address.substr(at + 1));
    char* ascii = nullptr;
    if (idn2_to_ascii_8z(domain.c_str(), &ascii, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL) != IDN2_OK) {
        idn2_free(ascii);
        return std::string(address);
    }
    std::string result = std::string(address.substr(0, at + 1)) + ascii;
    idn2_free(ascii);
    return result;
}

}  // namespace qc::transport
