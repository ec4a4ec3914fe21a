// The clock, the zone and the host's name and address, and the name lookups.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>

#include "transport/ip_misc.h"
#include "transport/socket_address.h"

namespace qc::transport {

namespace {

// Indexed straight by tm_wday, where 0 is Sunday, and the months below by tm_mon, where 0 is
// January, so the order of both tables is fixed. The names stay English whatever the locale.
constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string zero_padded(long value, std::size_t width) {
    std::string text = std::to_string(value);
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return text;
}

// The bias counts minutes to add to local time to reach UTC, so its sign is the reverse of the
// printed one: -60 gives "+0100", 210 gives "-0330", and 0 gives the word "GMT".
std::string zone_text() {
    const int b = TimeZoneBias();
    if (b == 0) return "GMT";
    const int m = b < 0 ? -b : b;
    std::string text(1, b < 0 ? '+' : '-');
    text += zero_padded(m / 60, 2);
    text += zero_padded(m % 60, 2);
    return text;
}

std::string systemHostText() {
    char name[256] = {};
    // A name cut to fit may come back without a terminator; asking for 255 of the 256 bytes leaves
    // room for one.
    if (::gethostname(name, 255) != 0) return {};
    name[255] = '\0';
    return name;
}

struct AddrInfoFree {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
using AddrInfoList = std::unique_ptr<addrinfo, AddrInfoFree>;

// Gives null on any lookup failure. The entries and their strings belong to the returned list, so
// callers must copy what they need before it goes out of scope.
AddrInfoList lookupIpv4(const std::string& name, int flags) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return nullptr;
    return AddrInfoList(found);
}

IpAddress addressOf(const addrinfo* entry) {
    return fromInAddr(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr);
}

// 255.255.255.255 reads as the error value and is looked up as a name.
IpAddress lookupDotted(const std::string& text) {
    in_addr dotted{};
    if (::inet_aton(text.c_str(), &dotted) == 0) return kNoAddress;
    return fromInAddr(dotted);
}

}  // namespace

Machine systemMachine() {
    return Machine{[] { return static_cast<std::int64_t>(std::time(nullptr)); }, systemTimeZoneBias,
                   systemHostname, systemIpAddress};
}

Machine& machine() {
    static Machine current = systemMachine();
    return current;
}

// The whole machine is copied before any part is replaced, and the destructor puts that copy back,
// so nested scopes must end in reverse order.
ScopedMachine::ScopedMachine(const Machine& parts) : saved_(machine()) {
    Machine& m = machine();
    if (parts.clock) m.clock = parts.clock;
    if (parts.zoneBias) m.zoneBias = parts.zoneBias;
    if (parts.hostName) m.hostName = parts.hostName;
    if (parts.ipAddress) m.ipAddress = parts.ipAddress;
}

ScopedMachine::~ScopedMachine() {
    machine() = saved_;
}

int TimeZoneBias() {
    return machine().zoneBias();
}
std::string my_hostname() {
    return machine().hostName();
}
IpAddress my_ip_address() {
    return machine().ipAddress();
}

std::int64_t localNow() {
    return machine().clock() - std::int64_t{TimeZoneBias()} * 60;
}

int systemTimeZoneBias() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!::localtime_r(&now, &local)) return 0;
    return static_cast<int>(-local.tm_gmtoff / 60);
}

std::string internet_date(std::int64_t localSeconds) {
    const std::time_t t = static_cast<std::time_t>(localSeconds);
    // The zone shift is already in localSeconds; localtime_r here would apply it a second time.
    std::tm d{};
    ::gmtime_r(&t, &d);
    return std::string(kDayNames[d.tm_wday]) + ", " + std::to_string(d.tm_mday) + " " +
           kMonthNames[d.tm_mon] + " " + std::to_string(d.tm_year + 1900) + " " + zero_padded(d.tm_hour, 2) +
           ":" + zero_padded(d.tm_min, 2) + ":" + zero_padded(d.tm_sec, 2) + " " + zone_text();
}

std::string officialHostname(const std::string& name) {
    const AddrInfoList found = lookupIpv4(name, AI_CANONNAME);
    if (!found || !found->ai_canonname || !*found->ai_canonname) return name;
    return found->ai_canonname;
}

IpAddress firstIpAddress(const std::string& name) {
    const AddrInfoList found = lookupIpv4(name, 0);
    return found ? addressOf(found.get()) : kLoopback;
}

// The name and address of this machine are looked up once for the whole run:
// every mail names them (HELO, Message-ID, boundary), and a lookup through the
// resolver costs more than the rest of a small mail's dialogue.
std::string systemHostname() {
    static const std::string official = [] {
        const std::string name = systemHostText();
        return name.empty() ? std::string("127.0.0.1") : officialHostname(name);
    }();
    return official;
}

IpAddress systemIpAddress() {
    static const IpAddress first = firstIpAddress(systemHostText());
    return first;
}

IpAddress lookup_hostname(std::string_view name) {
    if (name.empty()) return kNoAddress;
    const std::string text(name);
    if (const IpAddress dotted = lookupDotted(text); dotted != kNoAddress) return dotted;
    const AddrInfoList found = lookupIpv4(text, 0);
    return found ? addressOf(found.get()) : kNoAddress;
}

std::string NetAddress::text() const {
    char text[INET6_ADDRSTRLEN] = {};
    if (family == None || !::inet_ntop(family == V4 ? AF_INET : AF_INET6, octets.data(), text, sizeof text))
        return {};
    return text;
}

NetAddress parseAddress(std::string_view text) {
    const std::string name(text);
    const IpAddress dotted = lookupDotted(name);
    if (dotted != kNoAddress) return dotted;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, name.c_str(), &v6) != 1) return {};
    std::array<std::uint8_t, 16> octets{};
    std::memcpy(octets.data(), &v6, octets.size());
    return NetAddress::v6(octets);
}

std::vector<NetAddress> lookupAddresses(std::string_view name) {
    if (name.empty()) return {};
    if (const NetAddress literal = parseAddress(name); literal.family != NetAddress::None) return {literal};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(std::string(name).c_str(), nullptr, &hints, &found) != 0) return {};
    const AddrInfoList list(found);
    std::vector<NetAddress> ordered;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        const NetAddress a = fromSocketAddress(entry->ai_addr);
        if (a.family != NetAddress::None && std::find(ordered.begin(), ordered.end(), a) == ordered.end())
            ordered.push_back(a);
    }
    return ordered.empty() ? ordered : interleaveFamilies(ordered);
}

std::string resolve_hostname(IpAddress a) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr = toInAddr(a);
    char host[NI_MAXHOST] = {};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&peer), sizeof peer, host, sizeof host, nullptr, 0,
                      NI_NAMEREQD) != 0)
        return ip2string(a);
    return host;
}

}  // namespace qc::transport
