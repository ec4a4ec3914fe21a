#pragma once
// The address value keeps the octets as a1 + a2*2^8 + a3*2^16 + a4*2^24 on
// every processor; the socket layer keeps them in network order in memory.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>

#include "transport/ip_misc.h"

namespace qc::transport {

inline in_addr toInAddr(IpAddress a) {
    in_addr out{};
    auto* octets = reinterpret_cast<unsigned char*>(&out.s_addr);
    for (int i = 0; i < 4; ++i) octets[i] = static_cast<unsigned char>((a >> (8 * i)) & 255);
    return out;
}

inline IpAddress fromInAddr(in_addr in) {
    const auto* octets = reinterpret_cast<const unsigned char*>(&in.s_addr);
    return IpAddress{octets[0]} | IpAddress{octets[1]} << 8 | IpAddress{octets[2]} << 16 |
           IpAddress{octets[3]} << 24;
}

inline int familyOf(const NetAddress& a) {
    return a.family == NetAddress::V6 ? AF_INET6 : AF_INET;
}

// An address and port as the socket calls take them.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t size = 0;
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

inline SocketAddress toSocketAddress(const NetAddress& a, std::uint16_t port) {
    SocketAddress out;
    if (a.family == NetAddress::V6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        std::memcpy(&v6->sin6_addr, a.octets.data(), sizeof v6->sin6_addr);
        v6->sin6_scope_id = a.scope;
        out.size = sizeof *v6;
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&out.storage);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        std::memcpy(&v4->sin_addr, a.octets.data(), sizeof v4->sin_addr);
        out.size = sizeof *v4;
    }
    return out;
}

// None for a family other than the two.
inline NetAddress fromSocketAddress(const sockaddr* s) {
    if (s->sa_family == AF_INET) return fromInAddr(reinterpret_cast<const sockaddr_in*>(s)->sin_addr);
    if (s->sa_family != AF_INET6) return {};
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(s);
    std::array<std::uint8_t, 16> octets{};
    std::memcpy(octets.data(), &v6->sin6_addr, octets.size());
    return NetAddress::v6(octets, v6->sin6_scope_id);
}

}  // namespace qc::transport
