/*
 * Builds the unsubscribe header lines of a mail and the addresses that go into them. The encoders
 * share percentEscaped and give it a test of the characters to keep. headerLines joins mailto and
 * url as they stand, so any encoding must be done before they are stored.
 */
#include "sending/unsubscribe.h"

#include "common/text.h"
#include "transport/ascii_domain.h"
#include "transport/ip_misc.h"

namespace qc::sending {
namespace {

bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// RFC 6068 2: the characters an address may keep in a mailto address
// ("some-delims" beside the unreserved ones); "%", "?", "#", "&", "=", "/",
// quotes and everything outside ASCII are escaped.
bool isMailtoChar(char c) {
    return isUnreserved(c) || std::string_view("!$'()*+,;:@").find(c) != std::string_view::npos;
}

}  // namespace

std::string percentEncoded(std::string_view value) {
    return transport::percentEscaped(value, isUnreserved);
}

std::string uriText(std::string_view address) {
    // "%" passes the test, so an address typed with escapes keeps them: "a%20b" stays, while "a b"
    // becomes "a%20b".
    return transport::percentEscaped(address, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > ' ' && byte < 0x7F && c != '<' && c != '>' && c != '"';
    });
}

std::string unsubscribeMailto(std::string_view mail) {
    return "mailto:" + transport::percentEscaped(transport::asciiDomain(mail), isMailtoChar) +
           "?subject=unsubscribe";
}

bool UnsubscribeAddress::oneClick() const {
    return url.size() > 8 && lowerCase(url.substr(0, 8)) == "https://";
}

std::vector<std::string> UnsubscribeAddress::headerLines() const {
    std::string value = "<" + mailto + ">";
    if (!url.empty()) value += ", <" + url + ">";
    std::vector<std::string> lines{"List-Unsubscribe: " + value};
    if (oneClick()) lines.push_back("List-Unsubscribe-Post: List-Unsubscribe=One-Click");
    return lines;
}

}  // namespace qc::sending
