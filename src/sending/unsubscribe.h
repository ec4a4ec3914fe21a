#pragma once
// The unsubscribe address of a mail: a mailto address that asks for no more
// mail (RFC 2369, written as RFC 6068 has it), and a web page that
// unsubscribes with one click (RFC 8058) when one is set.
#include <string>
#include <string_view>
#include <vector>

namespace qc::sending {

// Every byte other than a letter, a digit and "-._~" as "%XX": a value put
// into a web address stays one value there.
std::string percentEncoded(std::string_view value);

// A web address as typed, with what a URI may not hold as written (a blank,
// a control, "<", ">", a quote, a character outside ASCII) percent-encoded in
// UTF-8: the header line then holds it as it is, never as encoded words.
std::string uriText(std::string_view address);

// "mailto:ADDRESS?subject=unsubscribe", the address with what RFC 6068 does
// not allow there percent-encoded (its domain in ASCII form).
std::string unsubscribeMailto(std::string_view mail);

struct UnsubscribeAddress {
    std::string mailto;
    std::string url;  // empty without an unsubscribe page

    // What the text of a mail names: the page, else the mailto address.
    const std::string& shown() const { return url.empty() ? mailto : url; }
    // Only an https page unsubscribes with one click: a provider's server
    // posts to it without a person, and never over plain http.
    bool oneClick() const;
    // List-Unsubscribe and, for one click, List-Unsubscribe-Post.
    std::vector<std::string> headerLines() const;
};

}  // namespace qc::sending
