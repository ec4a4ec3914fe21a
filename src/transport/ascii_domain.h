#pragma once
// A domain outside ASCII goes out in its ASCII form (IDNA 2008, UTS #46
// mapping, through libidn2): "ann@müller.de" is "ann@xn--mller-kva.de" in the
// envelope and in the header, so only a local part outside ASCII needs a
// server that takes UTF-8.
#include <string>
#include <string_view>

namespace qc::transport {

// The address with its domain (after the last "@") in ASCII form; as it
// stands when the domain is ASCII already or IDNA refuses it.
std::string asciiDomain(std::string_view address);

}  // namespace qc::transport
