/*
 * Checks the text, encoding, date and address helpers of the transport code against worked
 * examples. Most tests run a table of inputs and expected results through one helper and name the
 * failing row in the message. Base64 is also compared with a slow encoder written here, so that
 * encoder and decoder cannot agree on the same mistake. The date tests put a fixed zone or clock
 * in place through ScopedMachine, while some of the address tests ask the system's own resolver
 * and so check only what holds on any usual machine.
 */
#include "transport/ip_misc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

namespace qc::transport {
namespace {

// Positions start at 1, and a negative n counts from the right end. Where the text does not occur
// at all, a positive n gives the length plus n ("@" in "abc", n = 3: 3 + 3 = 6), whereas a
// negative n that runs out gives 0. Occurrences may overlap, so "aa" is found in "aaa" at both 1
// and 2.
TEST(IpMisc, PosnCountsOccurrencesFromEitherEnd) {
    struct Case {
        const char* s;
        const char* t;
        int n;
        int expected;
    };
    const Case cases[] = {
        {"@", "a@b@c", 2, 4},
        {"@", "a@b@c", -1, 4},
        {"@", "a@b@c", -2, 2},
        {"@", "a@b@c", -3, 0},
        {"@", "abc", 1, 4},
        {"@", "abc", 3, 6},
        {"x", "abc", -1, 0},
        {"aa", "aaa", 2, 2},
        {"aa", "aaa", -1, 2},
        {"aa", "aaa", -2, 1},
        {"@", "a@b", 0, 0},
        {"b", "abc", 1, 2},
        // Positions count characters: "Łó@x" has its "@" third, "日本" is two long.
        {"@", "\xC5\x81\xC3\xB3@x", 1, 3},
        {"@", "\xE6\x97\xA5\xE6\x9C\xAC", 2, 4},
        {"\xC3\xB3", "a\xC3\xB3\xC3\xB3", -1, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(posn(c.s, c.t, c.n), c.expected) << c.s << " in " << c.t << " #" << c.n;
}

// The search is for the n-th character that is not the given one: in "TQ==" the last that is not
// "=" stands at 2, which finds where the padding begins. An n of 0 acts like 1 here, and 0 comes
// back when no character differs.
TEST(IpMisc, PoscnFindsCharactersThatDiffer) {
    EXPECT_EQ(poscn('=', "TQ==", -1), 2);
    EXPECT_EQ(poscn('a', "aab", 1), 3);
    EXPECT_EQ(poscn('a', "aab", 0), 3);
    EXPECT_EQ(poscn('a', "aaa", 1), 0);
    EXPECT_EQ(poscn('a', "bab", 2), 3);
    EXPECT_EQ(poscn('a', "bab", -2), 1);
    EXPECT_EQ(poscn('a', "", -1), 0);
    EXPECT_EQ(poscn('=', "\xE6\x97\xA5\xF0\x9F\x98\x80==", -1), 2);  // 日😀==: characters, not bytes
    // The literal is split because "b" is a hex digit and would otherwise join the \x81 escape.
    // The text is a, Ł, b, so the second character other than "a" is the third one.
    EXPECT_EQ(poscn('a',
                    "a\xC5\x81"
                    "b",
                    2),
              3);
}

TEST(IpMisc, FilenameOfTakesTheNameAfterTheLastFolder) {
    // Only "/" separates folders. Backslashes, colons and quotes are legal in a file name here and
    // stay in it, and a path that ends in "/" has an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"report.doc", "report.doc"},        {"/home/ann/report.doc", "report.doc"},
        {"docs/report.doc", "report.doc"},   {"/home/ann/quote\"and\\back.txt", "quote\"and\\back.txt"},
        {"/tmp/C:\\a:b.txt", "C:\\a:b.txt"}, {"/home/ann/", ""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(filename_of(path), name) << path;
}

TEST(IpMisc, Base64LinesHoldFortyFiveBytes) {
    EXPECT_EQ(encode_base64("Man"), std::vector<std::string>{"TWFu"});
    EXPECT_EQ(encode_base64("Ma"), std::vector<std::string>{"TWE="});
    EXPECT_EQ(encode_base64("M"), std::vector<std::string>{"TQ=="});
    EXPECT_TRUE(encode_base64("").empty());
    // 45 bytes are 15 groups of three, and each group becomes four characters, hence 60. The 46th
    // byte starts a line of its own with its own padding.
    const auto one = encode_base64(std::string(45, 'x'));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].size(), 60u);
    const auto two = encode_base64(std::string(46, 'x'));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].size(), 60u);
    EXPECT_EQ(two[1], "eA==");
}

TEST(IpMisc, Base64RoundTripsEveryByte) {
    std::string bytes;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    // The lengths cover each padding case and both sides of the line limits at 45 and 90 bytes;
    // 768 takes in every byte value three times.
    for (std::size_t length : {0u, 1u, 2u, 3u, 44u, 45u, 46u, 89u, 90u, 768u})
        EXPECT_EQ(decode_base64(encode_base64(bytes.substr(0, length))), bytes.substr(0, length)) << length;
}

// Base64 written out bit by bit, six at a time, as the standard describes it.
std::string base64BitByBit(std::string_view data) {
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // For example "M" is 01001101, filled up with zeros to 010011 010000. These are 19 and 16, so
    // "T" and "Q", and two "=" complete the group of four.
    std::string bits;
    for (unsigned char c : data)
        for (int b = 7; b >= 0; --b) bits += (c >> b & 1) ? '1' : '0';
    while (bits.size() % 6 != 0) bits += '0';
    std::string out;
    for (std::size_t i = 0; i < bits.size(); i += 6)
        out += alphabet[std::stoi(bits.substr(i, 6), nullptr, 2)];
    while (out.size() % 4 != 0) out += '=';
    return out;
}

TEST(IpMisc, Base64LinesMatchTheEncodingBitByBit) {
    std::string bytes(300, '\0');
    // A fixed seed gives the same bytes in every run, so a failure can be repeated. The bytes come
    // from the upper bits of the state, as the low bits of such a generator repeat after short
    // periods.
    unsigned state = 7;
    for (auto& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 23);
    }
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        // Taking the tail makes each length start at a different byte, so the leading groups vary
        // as well as the padding.
        const std::string_view data = std::string_view(bytes).substr(bytes.size() - length);
        std::string expected;
        for (std::size_t at = 0; at < data.size(); at += 45)
            expected += base64BitByBit(data.substr(at, 45)) + "|";
        // The "|" after each line makes a break in the wrong place show up as a difference.
        std::string got;
        for (const auto& line : encode_base64(data)) got += line + "|";
        ASSERT_EQ(got, expected) << length;
    }
}

TEST(IpMisc, Base64DecodingSkipsWhatItCannotRead) {
    // The space is skipped, and an "=" ends only its own line: "ignored" is dropped, while the
    // line after "TQ==" is still read.
    EXPECT_EQ(decode_base64({"TW Fu", "TQ==", "TWE=ignored"}), "ManMMa");
    EXPECT_EQ(decode_base64({"T*W*F*u"}), "Man");
    EXPECT_EQ(decode_base64({"", "===="}), "");
}

TEST(IpMisc, QuotedPrintableEscapesEqualsAndEightBitBytes) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Only "=" and bytes from 0x80 up are escaped; control characters, tabs and a trailing space
    // pass through. Literals are split where a following "e" would be read as part of the hex
    // escape.
    const Case cases[] = {
        {"a=b", "a=3Db"},
        {"\xFC", "=FC"},
        {"Gr\xFC\xDF"
         "e",
         "Gr=FC=DFe"},
        {"tab\there ", "tab\there "},
        {"\x01\x7F", "\x01\x7F"},
    };
    for (const auto& c : cases) EXPECT_EQ(eight2seven_quoteprint(c.in), c.out) << c.in;
    // Long text gets no soft line breaks, so keeping lines short is left to the caller.
    const std::string wide(200, 'w');
    EXPECT_EQ(eight2seven_quoteprint(wide), wide);
}

TEST(IpMisc, GermanSpellingCoversTheWholeTable) {
    EXPECT_EQ(eight2seven_german("Gr\xFC\xDF"
                                 "e"),
              "Gruesse");
    EXPECT_EQ(eight2seven_german("="), "=3D");
    EXPECT_EQ(eight2seven_german("\xD7"), "=D7");
    EXPECT_EQ(eight2seven_german("\xFD"), "=FD");
    EXPECT_EQ(eight2seven_german("\xDD"), "Y");
    std::string upper, lower;
    // Running all of 0xC0 to 0xFF through one by one pins every entry: letters get a plain
    // spelling, and what has none, such as 0xD7, gets its "=" code.
    for (int b = 192; b <= 255; ++b) (b < 224 ? upper : lower) += eight2seven_german(std::string(1, char(b)));
    EXPECT_EQ(upper, "AAAAAeAAeCEEEEIIII=D0NOOOOOe=D7OUUUUeY=DEss");
    EXPECT_EQ(lower, "aaaaaeaaeceeeeiiii=F0noooooe=F7ouuuue=FD=FEy");
    EXPECT_EQ(eight2seven_german("\x80\xBF\x7F"), "=80=BF\x7F");
}

TEST(IpMisc, QuotedPrintableDecodingKeepsWhatIsNoCode) {
    struct Case {
        std::string in;
        std::string out;
    };
    // A code is "=" with two hex digits of either case, or with a single digit when the text ends
    // there, so "=A" is byte 10. Anything else keeps its "=" and is read on as plain text.
    const Case cases[] = {
        {"a=3Db", "a=b"},
        {"=fc", "\xFC"},
        {"=A", "\n"},
        {"a=", "a="},
        {"=G1", "=G1"},
        {"=1G", "=1G"},
        {"x=Gr=FC=DFe",
         "x=Gr\xFC\xDF"
         "e"},
        {"=", "="},
        {"=Z", "=Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(seven2eight_quoteprint(c.in), c.out) << c.in;
}

std::int64_t localSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // timegm applies no zone, so the result is the wall clock time counted as if it were UTC,
    // whatever zone the test machine is in.
    return ::timegm(&t);
}

TEST(IpMisc, InternetDateNamesTheZoneInForce) {
    const auto moment = localSeconds(1999, 11, 1, 14, 5, 9);
    struct Case {
        int bias;
        const char* expected;
    };
    // The bias is in minutes and positive to the west, so its sign is the reverse of the printed
    // one: -330 gives +0530. The moment is already local, which is why the time stays 14:05:09 in
    // every row.
    const Case cases[] = {{0, "Mon, 1 Nov 1999 14:05:09 GMT"},
                          {-330, "Mon, 1 Nov 1999 14:05:09 +0530"},
                          {300, "Mon, 1 Nov 1999 14:05:09 -0500"},
                          {-60, "Mon, 1 Nov 1999 14:05:09 +0100"},
                          {45, "Mon, 1 Nov 1999 14:05:09 -0045"}};
    for (const auto& c : cases) {
        ScopedMachine zone({.zoneBias = [&] { return c.bias; }});
        EXPECT_EQ(internet_date(moment), c.expected);
    }
    ScopedMachine zone({.zoneBias = [] { return -60; }});
    EXPECT_EQ(internet_date(localSeconds(2000, 1, 5, 9, 3, 7)), "Wed, 5 Jan 2000 09:03:07 +0100");
}

TEST(IpMisc, LocalNowCountsSecondsInLocalTime) {
    // Local time is the clock minus the bias: 946627445 + 60 * 60 = 946631045.
    ScopedMachine fixed({.clock = [] { return std::int64_t{946627445}; }, .zoneBias = [] { return -60; }});
    EXPECT_EQ(localNow(), 946631045);
    EXPECT_EQ(internet_date(localNow()), "Fri, 31 Dec 1999 09:04:05 +0100");
}

TEST(IpMisc, SystemZoneBiasIsMinusTheOffsetEastOfUtc) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // tm_gmtoff is in seconds east of UTC, so one hour east, 3600, must give -60.
    EXPECT_EQ(systemTimeZoneBias(), -local.tm_gmtoff / 60);
}

TEST(IpMisc, AddressValuesHoldTheOctetsInNetworkOrder) {
    EXPECT_EQ(ip2string(kLoopback), "127.0.0.1");
    // The lowest byte is the first octet: 0xC0, 0xA8, 0x01, 0x05 read 192.168.1.5.
    EXPECT_EQ(ip2string(0x0501A8C0u), "192.168.1.5");
    EXPECT_EQ(lookup_hostname("192.168.1.5"), 0x0501A8C0u);
    EXPECT_EQ(lookup_hostname("127.0.0.1"), kLoopback);
    EXPECT_EQ(lookup_hostname(""), kNoAddress);
    EXPECT_EQ(lookup_hostname("no-such-host.invalid"), kNoAddress);
    EXPECT_EQ(lookup_hostname("localhost"), kLoopback);
    char hex[9];
    // Unlike lookup_hostname, firstIpAddress answers with the loopback address when the name is
    // unknown. The ending ".invalid" is reserved, so no real host can have it.
    std::snprintf(hex, sizeof hex, "%08X", firstIpAddress("no-such-host.invalid"));
    EXPECT_STREQ(hex, "0100007F");
}

TEST(IpMisc, AddressesOfEitherFamilyReadAndPrintAsTheSystemWritesThem) {
    struct Case {
        const char* text;
        const char* printed;  // "" for no address
        bool loopback;
        const char* greeting;
    };
    const Case cases[] = {
        {"192.168.1.5", "192.168.1.5", false, "[192.168.1.5]"},
        {"127.1.2.3", "127.1.2.3", true, "[127.1.2.3]"},
        {"::1", "::1", true, "[IPv6:::1]"},
        {"2001:DB8:0:0::5", "2001:db8::5", false, "[IPv6:2001:db8::5]"},
        {"::ffff:127.0.0.1", "::ffff:127.0.0.1", true, "[IPv6:::ffff:127.0.0.1]"},
        {"::2", "::2", false, "[IPv6:::2]"},
        {"mail.x.y", "", false, "[127.0.0.1]"},
        {"[::1]", "", false, "[127.0.0.1]"},
    };
    for (const auto& c : cases) {
        const NetAddress a = parseAddress(c.text);
        EXPECT_EQ(a.text(), c.printed) << c.text;
        EXPECT_EQ(a.isLoopback(), c.loopback) << c.text;
        EXPECT_EQ(greetingName("vm", a), c.greeting) << c.text;
    }
    EXPECT_EQ(parseAddress("192.168.1.5"), NetAddress(0x0501A8C0u));
    EXPECT_EQ(NetAddress(kNoAddress).family, NetAddress::None);
}

TEST(IpMisc, TheAddressesOfANameTakeTurnsByFamily) {
    const auto list = [](std::vector<const char*> texts) {
        std::vector<NetAddress> out;
        for (const char* t : texts) out.push_back(parseAddress(t));
        return out;
    };
    struct Case {
        std::vector<const char*> ordered, tried;
    };
    // The family of the first address leads, the order within a family is kept, and what is left
    // of the longer family follows at the end. A family that cannot be reached thus delays the
    // other by one attempt at a time.
    const Case cases[] = {
        {{"2001:db8::1", "2001:db8::2", "2001:db8::3", "192.0.2.1", "192.0.2.2"},
         {"2001:db8::1", "192.0.2.1", "2001:db8::2", "192.0.2.2", "2001:db8::3"}},
        {{"192.0.2.1", "2001:db8::1", "2001:db8::2"}, {"192.0.2.1", "2001:db8::1", "2001:db8::2"}},
        {{"192.0.2.1", "192.0.2.2", "2001:db8::1"}, {"192.0.2.1", "2001:db8::1", "192.0.2.2"}},
        {{"192.0.2.1"}, {"192.0.2.1"}},
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(interleaveFamilies(list(c.ordered)), list(c.tried));
    // A literal is the one address to try; a name nobody knows has none.
    EXPECT_EQ(lookupAddresses("::1"), list({"::1"}));
    EXPECT_EQ(lookupAddresses("127.0.0.1"), list({"127.0.0.1"}));
    EXPECT_TRUE(lookupAddresses("").empty());
    EXPECT_TRUE(lookupAddresses("no-such-host.invalid").empty());
    EXPECT_EQ(lookupAddresses("localhost").front().isLoopback(), true);
}

TEST(IpMisc, HostNamesFallBackToWhatIsKnown) {
    EXPECT_EQ(officialHostname("no-such-host.invalid"), "no-such-host.invalid");
    // The name found for the loopback address differs between machines, so the test asks only that
    // there is one.
    EXPECT_FALSE(resolve_hostname(kLoopback).empty());
    EXPECT_FALSE(systemHostname().empty());
    EXPECT_TRUE(tcpip_ready);
}

}  // namespace
}  // namespace qc::transport
