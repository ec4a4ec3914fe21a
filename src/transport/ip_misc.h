#pragma once
// Stateless helpers shared by the mail components: searching, coders, the date
// text of a mail header, the local host's name and address, and the address
// found around an "@". Text is UTF-8; positions
// count from 1 and 0 means "not found".
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qc::transport {

// An IPv4 address with its four octets in network order: as a number it is
// a1 + a2*2^8 + a3*2^16 + a4*2^24 on every processor, so 127.0.0.1 prints in
// hexadecimal as "0100007F".
using IpAddress = std::uint32_t;
inline constexpr IpAddress kNoAddress = 0xFFFFFFFFu;  // the "-1" of a failed lookup
inline constexpr IpAddress kLoopback = 0x0100007Fu;   // 127.0.0.1

// An address of either family: IPv4 (its four octets first) or IPv6 (its
// sixteen octets, and the interface of a link-local one), in network order.
struct NetAddress {
    enum Family : std::uint8_t { None, V4, V6 };
    Family family = None;
    std::array<std::uint8_t, 16> octets{};
    std::uint32_t scope = 0;

    NetAddress() = default;
    // Every IPv4 value is an address of this kind; kNoAddress is none.
    NetAddress(IpAddress a);  // NOLINT(google-explicit-constructor)
    static NetAddress v6(const std::array<std::uint8_t, 16>& octets, std::uint32_t scope = 0);
    bool operator==(const NetAddress&) const = default;

    // 127.0.0.0/8 and ::1, and 127.0.0.0/8 written as IPv6 (::ffff:127.0.0.1).
    bool isLoopback() const;
    // "192.168.1.5", "2001:db8::1"; empty for none.
    std::string text() const;
};

// The socket layer needs no start here; the flag keeps its meaning.
extern const bool tcpip_ready;

// n-th occurrence of s in t (n < 0 counts from the right). When n > 0 and
// there are too few, the result is Length(t) plus the number missing.
int posn(std::string_view s, std::string_view t, int n);
// n-th character of t that is not c (0 counts as 1, n < 0 from the right).
int poscn(char c, std::string_view t, int n);
// The file's own name: all after the last "/" ("\" and ":" are characters
// of a file name here).
std::string filename_of(std::string_view path);
// The letters A to Z in upper or lower case; every other byte stays as it is,
// whatever the locale.
std::string asciiUpper(std::string_view text);
std::string asciiLower(std::string_view text);

// Base64 in lines of 45 input bytes (60 characters); empty input, no line.
std::vector<std::string> encode_base64(std::string_view data);
// Appends the lines of encode_base64 to an existing list.
void encodeBase64Into(std::string_view data, std::vector<std::string>& lines);
// The input bytes of one base64 line, and the characters of a line of n bytes.
inline constexpr std::size_t kBase64LineBytes = 45;
constexpr std::size_t base64Length(std::size_t n) {
    return (n + 2) / 3 * 4;
}
// The number of base64 lines for n input bytes.
constexpr std::size_t base64LineCount(std::size_t n) {
    return (n + kBase64LineBytes - 1) / kBase64LineBytes;
}
// Writes the base64 of chunk (padded with "=") at out; gives the characters written.
std::size_t encodeBase64Chunk(std::string_view chunk, char* out);
// The base64 of data on one line, with no line breaks.
std::string base64Text(std::string_view data);
std::string decode_base64(const std::vector<std::string>& lines);

// "=" and bytes of 128 or more become "=XX"; one line in, one line out.
std::string eight2seven_quoteprint(std::string_view line);
// Western European letters spelt in 7-bit ("Grüße" gives "Gruesse").
std::string eight2seven_german(std::string_view line);
std::string seven2eight_quoteprint(std::string_view line);
// Appends marker and the two upper-case hexadecimal digits of byte ("=E9", "%E9").
void appendHexEscape(std::string& out, char marker, unsigned char byte);
// value with every byte that keep refuses as "%XX".
std::string percentEscaped(std::string_view value, bool (*keep)(char));

// The present moment and the machine's identity as the mail writer sees them.
// By default every part asks the system; tests replace parts to fix them.
struct Machine {
    std::function<std::int64_t()> clock{};    // seconds since 1970-01-01 00:00:00 UTC
    std::function<int()> zoneBias{};          // minutes to add to local time to get UTC
    std::function<std::string()> hostName{};  // answer of my_hostname
    std::function<IpAddress()> ipAddress{};   // answer of my_ip_address
};
// The machine in use (system answers until replaced).
Machine& machine();
Machine systemMachine();
// Replaces the parts given (non-empty functions) until it goes out of scope.
class ScopedMachine {
public:
    explicit ScopedMachine(const Machine& parts);
    ~ScopedMachine();
    ScopedMachine(const ScopedMachine&) = delete;
    ScopedMachine& operator=(const ScopedMachine&) = delete;

private:
    Machine saved_;
};

// Minutes to add to local time to get UTC (positive west of Greenwich).
int TimeZoneBias();
// Seconds from 1970-01-01 00:00:00 to the present moment, both read in local
// time: the number of the Message-ID and of the MIME boundary.
std::int64_t localNow();
// "Wed, 5 Jan 2000 09:03:07 +0100" for a local date-time given in the form of
// localNow; the zone is the one in force now.
std::string internet_date(std::int64_t localSeconds);
std::string my_hostname();
IpAddress my_ip_address();

// What the system answers, behind the machine's defaults; the host name and
// address are looked up once a run.
int systemTimeZoneBias();
std::string systemHostname();
IpAddress systemIpAddress();
// The official (canonical) name of a host; the name itself when the lookup fails.
std::string officialHostname(const std::string& name);
// The first IPv4 address of a host; 127.0.0.1 when the lookup fails.
IpAddress firstIpAddress(const std::string& name);

std::string ip2string(IpAddress a);
// A domain name of at least two labels of letters, digits and hyphens whose
// last label is not a number ("pc1.x.y"; not "vm", not "127.0.0.1").
bool isFullyQualified(std::string_view name);
// The argument of EHLO and HELO (RFC 5321 4.1.4): the host's name when it is
// fully qualified, else the address literal of the local address ("[127.0.0.1]",
// "[IPv6:2001:db8::5]", RFC 5321 4.1.3).
std::string greetingName(std::string_view host, const NetAddress& local);

// Dotted text or host name to address; kNoAddress when neither works.
IpAddress lookup_hostname(std::string_view name);
// Dotted IPv4 or IPv6 text to its address; none when it is neither.
NetAddress parseAddress(std::string_view text);
// Every address of a host, in the order to try them: an address literal is
// itself; a name gives the system's order (RFC 6724) with the two families
// taking turns (RFC 8305 4). Empty when there is none.
std::vector<NetAddress> lookupAddresses(std::string_view name);
// The families of an ordered list taking turns, the first address's first.
std::vector<NetAddress> interleaveFamilies(const std::vector<NetAddress>& ordered);
// Address to host name; the dotted text when the reverse lookup fails.
std::string resolve_hostname(IpAddress a);

}  // namespace qc::transport
