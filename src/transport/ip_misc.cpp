#include "transport/ip_misc.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

namespace qc::transport {

const bool tcpip_ready = true;

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHexDigits[] = "0123456789ABCDEF";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Every pair of base64 characters for a 12-bit value: three input bytes are
// two look-ups.
const std::array<std::array<char, 2>, 4096>& base64Pairs() {
    static const auto table = [] {
        std::array<std::array<char, 2>, 4096> t{};
        for (unsigned v = 0; v < 4096; ++v) t[v] = {kBase64Alphabet[v >> 6], kBase64Alphabet[v & 63]};
        return t;
    }();
    return table;
}

#if defined(__x86_64__) || defined(__i386__)
// Twelve input bytes (sixteen are read) to sixteen base64 characters at once
// with SSSE3: each 32-bit lane takes three bytes, multiplies move the four
// 6-bit values into bytes, and one byte shuffle turns every value into the
// offset of its character range.
__attribute__((target("ssse3"))) std::size_t encodeWide(const unsigned char* in, std::size_t size,
                                                        char* out) {
    std::size_t i = 0;
    // Runs only while 16 bytes can be read, though it uses 12, so up to 15 are left to the caller.
    // Of 57 bytes it takes 48 in four rounds and leaves 9.
    for (; i + 16 <= size; i += 12, out += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        // Lays bytes a, b, c of each three out as b, a, c, b: read as little-endian 16-bit halves,
        // that is a:b and b:c, each holding two of the 6-bit values whole.
        v = _mm_shuffle_epi8(v, _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1));
        // A multiply by a power of two shifts each half by its own count: high takes the first
        // value right by 10 and the third by 6, low the second left by 4 and the fourth by 8.
        const __m128i high =
            _mm_mulhi_epu16(_mm_and_si128(v, _mm_set1_epi32(0x0fc0fc00)), _mm_set1_epi32(0x04000040));
        const __m128i low =
            _mm_mullo_epi16(_mm_and_si128(v, _mm_set1_epi32(0x003f03f0)), _mm_set1_epi32(0x01000010));
        const __m128i values = _mm_or_si128(high, low);
        // 0-25 'A', 26-51 'a', 52-61 '0', 62 '+', 63 '/': which range, then its offset.
        __m128i range = _mm_subs_epu8(values, _mm_set1_epi8(51));
        // The saturating subtraction gives 0 for 0 to 51 and 1 to 12 for 52 to 63; values below 26
        // are moved to 13. So 19 picks slot 13 and becomes 'A' + 19 = 'T', and 62 picks slot 11,
        // '+'.
        range =
            _mm_or_si128(range, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), values), _mm_set1_epi8(13)));
        const __m128i offsets =
            _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                          '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_add_epi8(_mm_shuffle_epi8(offsets, range), values));
    }
    return i;
}

bool hasWideEncoding() {
    // The program may be built for processors without SSSE3, so the one running is asked before
    // encodeWide is called.
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}
#else
std::size_t encodeWide(const unsigned char*, std::size_t, char*) {
    return 0;
}
bool hasWideEncoding() {
    return false;
}
#endif

}  // namespace

std::size_t encodeBase64Chunk(std::string_view chunk, char* out) {
    const auto& pairs = base64Pairs();
    const auto* in = reinterpret_cast<const unsigned char*>(chunk.data());
    char* const start = out;
    std::size_t i = 0;
    if (hasWideEncoding()) {
        i = encodeWide(in, chunk.size(), out);
        out += i / 3 * 4;
    }
    for (; i + 3 <= chunk.size(); i += 3) {
        const unsigned v = (unsigned{in[i]} << 16) | (unsigned{in[i + 1]} << 8) | in[i + 2];
        std::memcpy(out, pairs[v >> 12].data(), 2);
        std::memcpy(out + 2, pairs[v & 4095].data(), 2);
        out += 4;
    }
    const std::size_t rest = chunk.size() - i;
    if (rest > 0) {
        const unsigned v = (unsigned{in[i]} << 16) | (rest == 2 ? unsigned{in[i + 1]} << 8 : 0u);
        *out++ = kBase64Alphabet[v >> 18];
        *out++ = kBase64Alphabet[(v >> 12) & 63];
        *out++ = rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
        *out++ = '=';
    }
    return std::size_t(out - start);
}

std::string base64Text(std::string_view data) {
    std::string text(base64Length(data.size()), '=');
    encodeBase64Chunk(data, text.data());
    return text;
}

namespace {

const std::array<int, 256>& base64Values() {
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t{};
        // -1 marks bytes outside the alphabet; 0 would not do, as it is the value of 'A'.
        t.fill(-1);
        for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kBase64Alphabet[i])] = i;
        return t;
    }();
    return table;
}

void decode_line(std::string_view line, std::string& out) {
    // The last character that is not '=' tells how many bytes the line holds at most: in "TWE=" it
    // is the third, so 3 * 3 / 4 = 2. An empty line or one of '=' alone gives 0.
    const std::size_t most = static_cast<std::size_t>(poscn('=', line, -1)) * 3 / 4;
    const auto& values = base64Values();
    unsigned bits = 0;
    int count = 0;
    std::size_t made = 0;
    for (char c : line) {
        if (c == '=' || made >= most) break;
        const int v = values[static_cast<unsigned char>(c)];
        if (v < 0) continue;
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 255);
            ++made;
        }
    }
}

// The 7-bit spelling of the Latin-1 letters; nullptr where the byte is escaped.
const char* germanSpelling(unsigned char b) {
    switch (b) {
        case 192:
        case 193:
        case 194:
        case 195:
        case 197: return "A";
        case 196:
        case 198: return "Ae";
        case 199: return "C";
        case 200:
        case 201:
        case 202:
        case 203: return "E";
        case 204:
        case 205:
        case 206:
        case 207: return "I";
        case 209: return "N";
        case 210:
        case 211:
        case 212:
        case 213:
        case 216: return "O";
        case 214: return "Oe";
        case 217:
        case 218:
        case 219: return "U";
        case 220: return "Ue";
        case 221: return "Y";
        case 223: return "ss";
        case 224:
        case 225:
        case 226:
        case 227:
        case 229: return "a";
        case 228:
        case 230: return "ae";
        case 231: return "c";
        case 232:
        case 233:
        case 234:
        case 235: return "e";
        case 236:
        case 237:
        case 238:
        case 239: return "i";
        case 241: return "n";
        case 242:
        case 243:
        case 244:
        case 245:
        case 248: return "o";
        case 246: return "oe";
        case 249:
        case 250:
        case 251: return "u";
        case 252: return "ue";
        case 255: return "y";
        default: return nullptr;
    }
}

// Text is UTF-8: a character begins at every byte that does not continue one.
bool beginsChar(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

int charsIn(std::string_view t) {
    int n = 0;
    for (char c : t) n += beginsChar(c) ? 1 : 0;
    return n;
}

// posn counted in bytes.
int posnBytes(std::string_view s, std::string_view t, int n) {
    // Positions start at 1 and 0 means none. A positive n counts matches from the front, a
    // negative one from the back; matches may overlap.
    if (n == 0 || s.empty()) return 0;
    if (n > 0) {
        int found = 0;
        std::size_t from = 0;
        while (found < n) {
            const std::size_t at = t.find(s, from);
            // Too few matches give a place past the end, one further for each one missing: the
            // second "," of "a,b" is 3 + 1 = 4.
            if (at == std::string_view::npos) return static_cast<int>(t.size()) + (n - found);
            if (++found == n) return static_cast<int>(at) + 1;
            from = at + 1;
        }
    }
    int found = 0;
    std::size_t from = t.size();
    while (true) {
        const std::size_t at = t.rfind(s, from);
        if (at == std::string_view::npos) return 0;
        if (--found == n) return static_cast<int>(at) + 1;
        // A match at the very start leaves nothing before it, and at - 1 would wrap round to a
        // search of the whole text.
        if (at == 0) return 0;
        from = at - 1;
    }
}

}  // namespace

int posn(std::string_view s, std::string_view t, int n) {
    const int at = posnBytes(s, t, n);
    const int size = static_cast<int>(t.size());
    if (at == 0) return 0;
    if (at > size) return charsIn(t) + (at - size);
    // In "ü,b" the "," is at byte 3; one character precedes it, so the answer is 2.
    return charsIn(t.substr(0, static_cast<std::size_t>(at - 1))) + 1;
}

// Finds the n-th character that is not c, from the back when n is negative, and returns its place
// in characters from 1, or 0 when there is none.
int poscn(char c, std::string_view t, int n) {
    if (n == 0) n = 1;
    // The characters in turn, each as its first byte and its length.
    std::vector<std::pair<std::size_t, std::size_t>> chars;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (beginsChar(t[i]) || chars.empty())
            chars.emplace_back(i, 1);
        else
            ++chars.back().second;
    }
    const int length = static_cast<int>(chars.size());
    const int step = n > 0 ? 1 : -1;
    int left = n > 0 ? n : -n;
    for (int i = n > 0 ? 0 : length - 1; i >= 0 && i < length; i += step) {
        const auto [at, size] = chars[static_cast<std::size_t>(i)];
        const bool isC = size == 1 && t[at] == c;
        if (!isC && --left == 0) return i + 1;
    }
    return 0;
}

std::string filename_of(std::string_view path) {
    const std::size_t cut = path.rfind('/');
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string asciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::vector<std::string> encode_base64(std::string_view data) {
    std::vector<std::string> lines;
    encodeBase64Into(data, lines);
    return lines;
}

void encodeBase64Into(std::string_view data, std::vector<std::string>& lines) {
    lines.reserve(lines.size() + base64LineCount(data.size()));
    for (std::size_t at = 0; at < data.size(); at += kBase64LineBytes)
        lines.push_back(base64Text(data.substr(at, kBase64LineBytes)));
}

// Bits left over at the end of a line are dropped, so each line must hold whole groups of its own.
std::string decode_base64(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) decode_line(line, out);
    return out;
}

std::string eight2seven_quoteprint(std::string_view line) {
    std::size_t escaped = 0;
    // Each escaped byte becomes three characters, two more than it had, so out is sized exactly:
    // "a=b" needs 3 + 2 = 5 for "a=3Db".
    for (char c : line) escaped += (c == '=' || static_cast<unsigned char>(c) >= 128);
    std::string out(line.size() + 2 * escaped, '\0');
    char* to = out.data();
    for (char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '=' || b >= 128) {
            *to++ = '=';
            *to++ = kHexDigits[b >> 4];
            *to++ = kHexDigits[b & 15];
        } else {
            *to++ = c;
        }
    }
    return out;
}

std::string eight2seven_german(std::string_view line) {
    std::string out;
    for (char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 128 && b != '=')
            out += c;
        else if (const char* spelt = germanSpelling(b))
            out += spelt;
        else
            appendHexEscape(out, '=', b);
    }
    return out;
}

std::string seven2eight_quoteprint(std::string_view line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '=') {
            out += line[i];
            continue;
        }
        if (i + 2 < line.size()) {
            const int hi = hexValue(line[i + 1]), lo = hexValue(line[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        } else if (i + 1 < line.size()) {
            // At the end of the line a single digit is enough: "=A" gives byte 10.
            const int v = hexValue(line[i + 1]);
            if (v >= 0) {
                out += static_cast<char>(v);
                ++i;
                continue;
            }
        }
        out += '=';
    }
    return out;
}

void appendHexEscape(std::string& out, char marker, unsigned char byte) {
    out += marker;
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 15];
}

std::string percentEscaped(std::string_view value, bool (*keep)(char)) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (keep(c))
            out += c;
        else
            appendHexEscape(out, '%', static_cast<unsigned char>(c));
    }
    return out;
}

std::string ip2string(IpAddress a) {
    std::string out;
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0) out += '.';
        out += std::to_string((a >> (8 * octet)) & 255);
    }
    return out;
}

bool isFullyQualified(std::string_view name) {
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    if (name.empty() || name.size() > 253) return false;
    std::size_t labels = 0;
    bool numeric = true;
    while (true) {
        const std::size_t dot = std::min(name.find('.'), name.size());
        const std::string_view label = name.substr(0, dot);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        numeric = true;
        for (char c : label) {
            const bool digit = c >= '0' && c <= '9';
            if (!digit && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && c != '-') return false;
            numeric = numeric && digit;
        }
        ++labels;
        if (dot == name.size()) break;
        name.remove_prefix(dot + 1);
    }
    return labels >= 2 && !numeric;
}

NetAddress::NetAddress(IpAddress a) {
    if (a == kNoAddress) return;
    family = V4;
    for (int i = 0; i < 4; ++i) octets[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(a >> (8 * i));
}

NetAddress NetAddress::v6(const std::array<std::uint8_t, 16>& octets, std::uint32_t scope) {
    NetAddress a;
    a.family = V6;
    a.octets = octets;
    a.scope = scope;
    return a;
}

bool NetAddress::isLoopback() const {
    if (family == V4) return octets[0] == 127;
    if (family != V6) return false;
    const auto zeros = [&](std::size_t from, std::size_t to) {
        return std::all_of(octets.begin() + static_cast<long>(from), octets.begin() + static_cast<long>(to),
                           [](std::uint8_t o) { return o == 0; });
    };
    if (zeros(0, 15) && octets[15] == 1) return true;
    return zeros(0, 10) && octets[10] == 0xFF && octets[11] == 0xFF && octets[12] == 127;
}

std::string greetingName(std::string_view host, const NetAddress& local) {
    if (isFullyQualified(host)) {
        if (host.back() == '.') host.remove_suffix(1);
        return std::string(host);
    }
    if (local.family == NetAddress::V6) return "[IPv6:" + local.text() + "]";
    return "[" + (local.family == NetAddress::V4 ? local.text() : ip2string(kLoopback)) + "]";
}

std::vector<NetAddress> interleaveFamilies(const std::vector<NetAddress>& ordered) {
    std::vector<NetAddress> first, other;
    for (const NetAddress& a : ordered) (a.family == ordered.front().family ? first : other).push_back(a);
    std::vector<NetAddress> turns;
    turns.reserve(ordered.size());
    for (std::size_t i = 0; i < std::max(first.size(), other.size()); ++i) {
        if (i < first.size()) turns.push_back(first[i]);
        if (i < other.size()) turns.push_back(other[i]);
    }
    return turns;
}

}  // namespace qc::transport
