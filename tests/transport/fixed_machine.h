#pragma once
// The machine of the worked examples: 09:04:05 on 31 December 1999 in a zone
// one hour east of Greenwich, on the host "pc1.x.y" with the address 192.168.1.5.
#include <string>
#include <vector>

#include "transport/ip_misc.h"

namespace qc::transport::test {

inline Machine exampleMachine() {
    return Machine{[] { return std::int64_t{946631045 - 3600}; }, [] { return -60; },
                   [] { return std::string("pc1.x.y"); }, [] { return IpAddress{0x0501A8C0u}; }};
}

// The lines of a mail with its Message-ID, which is new for every mail, left out.
inline std::vector<std::string> withoutMessageId(std::vector<std::string> lines) {
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("Message-ID: "); });
    return lines;
}

}  // namespace qc::transport::test
