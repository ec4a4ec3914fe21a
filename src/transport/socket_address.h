#pragma once
// The address value keeps the octets as a1 + a2*2^8 + a3*2^16 + a4*2^24 on
// every processor; the socket layer keeps them in network order in memory.
#include <netinet/in.h>

#include "transport/ip_misc.h"

namespace qc::transport {

inline in_addr to_in_addr(IpAddress a) {
    in_addr out{};
    auto* octets = reinterpret_cast<unsigned char*>(&out.s_addr);
    for (int i = 0; i < 4; ++i) octets[i] = static_cast<unsigned char>((a >> (8 * i)) & 255);
    return out;
}

inline IpAddress from_in_addr(in_addr in) {
    const auto* octets = reinterpret_cast<const unsigned char*>(&in.s_addr);
    return IpAddress{octets[0]} | IpAddress{octets[1]} << 8 | IpAddress{octets[2]} << 16 |
           IpAddress{octets[3]} << 24;
}

}  // namespace qc::transport
