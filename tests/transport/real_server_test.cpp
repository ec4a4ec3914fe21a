// Mails to a real SMTP server (aiosmtpd), read back by Python's email package
// with its default policy: what was typed arrives as typed, with no defect.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/smtp_real_server.h"
#include "support/temp_dir.h"
#include "transport/tcpip.h"

namespace qc::transport {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The end goes after each line, the last one included: {"a", "b"} with "\r\n" gives "a\r\nb\r\n",
// and no lines give "". That is the shape in which a mail's text comes back from the server.
std::string join(const std::vector<std::string>& lines, const std::string& end) {
    std::string all;
    for (const auto& line : lines) all += line + end;
    return all;
}

// Cuts at '\n' only, so a CR before it stays at the end of the line. A newline at the very end
// starts no further line, but empty lines in between are kept: "a\n\nb\n" gives "a", "" and "b",
// and an empty text gives an empty list.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Every defect Python finds, in the message and in each part.
std::vector<std::string> defectsOf(const qc::test::RealSmtpServer& server, int mail) {
    return linesOf(server.read(mail, "defects"));
}

// A mail ready to send: mime points to mail and mail points to smtp, so one call of mime.Execute()
// runs through all three. The pointers refer to members of this very object; a copy would still
// point into the one it was copied from. Hostname is left for each test to set once its server
// runs.
struct Components {
    T_SMTP smtp;
    T_Mail mail;
    T_Mime mime;
    Components() {
        mail.SMTP = &smtp;
        mime.Mail = &mail;
        mail.From = "Ann <ann@x.y>";
        mail.Recipients = {"bob@x.y"};
        mail.Subject = "Hello";
        mail.Body = {"Hi"};
    }
};

TEST(RealServer, TextAndAttachmentsDecodeByteForByte) {
    qc::test::TempDir dir;
    std::string binary;
    // Seven is odd, so each full run of 256 bytes holds every byte value once, zero included, and
    // i / 256 shifts each run by one: byte 0 is 0, byte 256 is (1792 + 1) & 255 = 1. Blocks that
    // were swapped, dropped or sent twice would therefore show in the comparison. The length is a
    // multiple of neither 3 nor 256, which leaves an incomplete group at the end.
    for (int i = 0; i < 100007; ++i) binary += static_cast<char>((i * 7 + i / 256) & 255);
    // Files under the UTF-8 names the file system holds.
    const std::string oddName = "Grüße \"1\".bin";
    const std::string longName = "山田太郎の非常に長いファイル名です、Łukasz Żółw と Ελένη.txt";
    dir.write("data.bin", binary);
    dir.write("empty.txt", "");
    // These three high bytes are not valid UTF-8, so they survive only if the file is treated as
    // bytes and not as text. The lone "." line after them would end the SMTP data early if it went
    // out as it stands.
    dir.write(oddName, "\xE4\xF6\xFC\r\n.\r\n");
    dir.write(longName, "long");

    Components c;
    c.mail.From = "Jörg Müller <joerg@x.y>";
    c.mail.Recipients = {"Bob Ägidius <bob@x.y>"};
    c.mail.Subject = "Grüße aus Köln – ein sehr langer Betreff mit Ärger, der gefaltet werden muss, Ωmega 😀";
    c.mail.Header = {"Organization: Müller & Söhne"};
    // Each line is one that a mail's way can damage: "." and ".hidden" meet SMTP's rule for
    // leading dots, blanks and tabs at a line's end may be stripped, "=" is the escape sign of
    // quoted-printable, and the line of 305 characters is too long for an encoded line and has to
    // be joined again without a break.
    c.mail.Body = {"Hi Bob,",
                   "Grüße",
                   ".",
                   ".hidden",
                   "trailing space ",
                   "tab\t",
                   "a=b",
                   "",
                   std::string(150, 'x') + "é" + std::string(150, '=') + " end",
                   "€ Łódź 山田 😀"};
    c.mime.AddAttachment(dir.file("data.bin"));
    c.mime.AddAttachment(dir.file("empty.txt"));
    c.mime.AddAttachment(dir.file(oddName));
    c.mime.AddAttachment(dir.file(longName));

    qc::test::RealSmtpServer server(dir.file("received"), 1);
    c.smtp.Hostname = server.hostname();
    c.mime.Execute();
    ASSERT_TRUE(server.finish());

    // The envelope lists the sender first and then the recipients, one to a line, as bare
    // addresses: the display names belong to the headers only.
    EXPECT_EQ(server.read(1, "envelope"), "joerg@x.y\nbob@x.y");
    EXPECT_EQ(server.read(1, "subject"), c.mail.Subject);
    EXPECT_EQ(server.read(1, "from_name"), "Jörg Müller");
    EXPECT_EQ(server.read(1, "to"), "Bob Ägidius <bob@x.y>");
    EXPECT_EQ(server.read(1, "text"), join(c.mail.Body, "\r\n"));
    EXPECT_EQ(server.read(1, "text_charset"), "utf-8");
    EXPECT_EQ(server.read(1, "part-0.name"), "data.bin");
    EXPECT_EQ(server.read(1, "part-0.data"), binary);
    EXPECT_EQ(server.read(1, "part-1.name"), "empty.txt");
    EXPECT_EQ(server.read(1, "part-1.data"), "");
    EXPECT_EQ(server.read(1, "part-2.name"), oddName);
    EXPECT_EQ(server.read(1, "part-2.data"), "\xE4\xF6\xFC\r\n.\r\n");
    EXPECT_EQ(server.read(1, "part-3.name"), longName);
    EXPECT_THAT(defectsOf(server, 1), IsEmpty());
    const std::string raw = server.read(1, "message.eml");
    // Each word outside ASCII is encoded by itself, and the "&" between them stays readable.
    // "Söhne" takes 8 characters in base64 where the Q form S=C3=B6hne would need 10; "Müller"
    // needs 12 either way. The line breaks around the text make sure that this is the whole header
    // line.
    EXPECT_NE(raw.find("\r\nOrganization: =?utf-8?Q?M=C3=BCller?= & =?utf-8?B?U8O2aG5l?=\r\n"),
              std::string::npos);
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // as less than 128. ASSERT ends the test at the first such byte instead of reporting
    // thousands.
    for (char c : raw) ASSERT_LT(static_cast<unsigned char>(c), 128) << "8-bit byte on the wire";
    // Encoded words keep their header lines within 78 characters.
    const std::string header = raw.substr(0, raw.find("\r\n\r\n"));
    for (const auto& line : linesOf(header)) EXPECT_LE(line.size(), 79u) << line;  // with its CR
}

// Files under the names people give them, each read back exactly by a
// strict reader: outside ASCII, with quotes, a backslash, a colon, a tab,
// and as long as the file system allows (RFC 2231 sections, folded lines).
TEST(RealServer, EveryFileNameReadsBackExactly) {
    qc::test::TempDir dir;
    std::string longest;
    while (longest.size() + 32 <= 255) longest += "Grüße aus Köln ";  // 17 bytes, and 15 at the end
    longest += "Ωmega 😀.pdf";
    const std::vector<std::string> names = {
        "Grüße 1.txt",
        "quote\"and\\back.txt",
        "C:\\Mail\\a:b.txt",
        "tab\there.txt",
        "Bibliothèque \"Zoë\" \\ 1:2.odt",
        "wide" + std::string(200, ' ') + "gap.txt",
        "a long name in plain ASCII, " + std::string(50, 'x') + " with words to fold at.txt",
        longest};
    Components c;
    for (std::size_t i = 0; i < names.size(); ++i) {
        dir.write(names[i], std::to_string(i));
        c.mime.AddAttachment(dir.file(names[i]));
    }
    qc::test::RealSmtpServer server(dir.file("received"), 1);
    c.smtp.Hostname = server.hostname();
    c.mime.Execute();
    ASSERT_TRUE(server.finish());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(server.read(1, "part-" + std::to_string(i) + ".name"), names[i]);
        EXPECT_EQ(server.read(1, "part-" + std::to_string(i) + ".data"), std::to_string(i));
    }
    EXPECT_THAT(defectsOf(server, 1), IsEmpty());
    // Lines keep within 78 characters where a blank allows it; the run of
    // blanks in "wide ... gap" is one line, as no line may be blanks alone.
    for (std::string line : linesOf(server.read(1, "message.eml"))) {
        if (line.ends_with('\r')) line.pop_back();
        EXPECT_TRUE(line.empty() || line.find_first_not_of(" \t") != std::string::npos)
            << "a folded line of blanks alone";
        EXPECT_TRUE(line.size() <= 78 || line.ends_with("gap.txt\"")) << line;
    }
}

// Each display name as a person types it, and the name a reader shows.
TEST(RealServer, DisplayNamesReadBackAsTyped) {
    // Both names must outgrow a line of 998 bytes. words grows to 4 + 54 + 630 + 400 = 1088 bytes;
    // umlauts has only 899 characters, but "Ärger" takes 6 bytes in UTF-8, so with its 149 blanks
    // it comes to 1049 bytes.
    std::string words = "word", umlauts = "Ärger";
    for (int i = 1; i < 150; ++i) words += " word" + std::to_string(i);
    for (int i = 1; i < 150; ++i) umlauts += " Ärger";
    struct Case {
        std::string typed;  // the name part of "NAME <address>"
        std::string shown;
        // A name of several encoded words is read by RFC 2047's own decoder
        // (email.header.decode_header): Python's address parser keeps the
        // blank between two encoded words, which RFC 2047 6.2 says to drop.
        bool severalWords = false;
    };
    // Quotes around the whole typed name are taken as quoting and do not show, while quotes inside
    // a name, as in the O'Brien row, are part of it. Commas, parentheses, colons and even "<e>"
    // must stay in the name and not split the address list or start an address.
    const std::vector<Case> cases = {
        {"Ann Lee", "Ann Lee"},
        {"Smith, John", "Smith, John"},
        {"\"Smith, John\"", "Smith, John"},
        {"J. R. Smith", "J. R. Smith"},
        {"O'Brien, \"Pat\" \\", "O'Brien, \"Pat\" \\"},
        {"Lee (Ann", "Lee (Ann"},
        {"(Ann) Lee, Jr.", "(Ann) Lee, Jr."},
        {"a;b:c[d]<e>", "a;b:c[d]<e>"},
        {"Jörg Müller", "Jörg Müller"},
        {"Müller, Jörg", "Müller, Jörg"},
        {"\"Müller, Jörg\"", "Müller, Jörg"},
        {"Łukasz Żółw", "Łukasz Żółw"},
        {"Ελένη Παπαδοπούλου", "Ελένη Παπαδοπούλου"},
        {"Юлия Иванова", "Юлия Иванова"},
        {"山田太郎", "山田太郎"},
        {"😀 Smile", "😀 Smile"},
        // Past the 998 characters of a line: folded inside the quoted name, or encoded.
        {"Smith, " + words, "Smith, " + words},
        {"\"" + std::string(1100, 'y') + ", z\"", std::string(1100, 'y') + ", z", true},
        {std::string(1200, 'x'), std::string(1200, 'x'), true},
        {umlauts, umlauts, true},
    };
    Components c;
    c.mail.Recipients.clear();
    std::vector<std::string> addresses;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        addresses.push_back("r" + std::to_string(i) + "@x.y");
        c.mail.Recipients.push_back(cases[i].typed + " <" + addresses.back() + ">");
    }
    // An encoded word glued to "<" still parses, with the address it stands before.
    c.mail.Recipients.push_back("Jörg<joerg@x.y>");

    qc::test::TempDir dir;
    qc::test::RealSmtpServer server(dir.file("received"), 1);
    c.smtp.Hostname = server.hostname();
    c.mime.Execute();
    ASSERT_TRUE(server.finish());
    const auto names = linesOf(server.read(1, "to_names"));
    const auto raw = linesOf(server.read(1, "to_raw"));
    // One more than the rows, for the glued "Jörg" at the end. Both counts are asserted because
    // the loop below indexes the two lists by row; a single name split at its comma would shift
    // every row after it.
    ASSERT_EQ(names.size(), cases.size() + 1);
    ASSERT_EQ(raw.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].typed.substr(0, 40));
        if (cases[i].severalWords)
            EXPECT_EQ(raw[i], cases[i].shown + " <" + addresses[i] + ">");
        else
            EXPECT_EQ(names[i], cases[i].shown);
    }
    EXPECT_EQ(names.back(), "Jörg");
    // The list grows in step with what is checked: first the glued address at the end, which
    // completes the To header, then the sender in front, which makes it the envelope.
    addresses.push_back("joerg@x.y");
    EXPECT_EQ(linesOf(server.read(1, "to_addresses")), addresses);
    addresses.insert(addresses.begin(), "ann@x.y");
    EXPECT_EQ(linesOf(server.read(1, "envelope")), addresses);
    EXPECT_THAT(defectsOf(server, 1), IsEmpty());
    EXPECT_LE(std::stoi(server.read(1, "longest_line")), 998);
}

TEST(RealServer, CommentsKeepTheirTextOutsideAscii) {
    Components c;
    // Text in parentheses is a comment in an address, not a display name, and may stand after the
    // address or before it. The third one is longer than a line may be, so it has to be broken up
    // for sending and must come back without an added blank.
    c.mail.Recipients = {"ann@x.y (Grüße aus Köln)", "Bob (Büro) <bob@x.y>",
                         "cy@x.y (" + std::string(1100, 'c') + ")"};
    qc::test::TempDir dir;
    qc::test::RealSmtpServer server(dir.file("received"), 1);
    c.smtp.Hostname = server.hostname();
    c.mime.Execute();
    ASSERT_TRUE(server.finish());
    EXPECT_EQ(linesOf(server.read(1, "to_raw")),
              (std::vector<std::string>{"ann@x.y (Grüße aus Köln)", "Bob (Büro) <bob@x.y>",
                                        "cy@x.y (" + std::string(1100, 'c') + ")"}));
    EXPECT_THAT(linesOf(server.read(1, "to_addresses")), ElementsAre("ann@x.y", "bob@x.y", "cy@x.y"));
    EXPECT_THAT(defectsOf(server, 1), IsEmpty());
    EXPECT_LE(std::stoi(server.read(1, "longest_line")), 998);
}

TEST(RealServer, AServerThatRefusesEhloGetsTheMailThroughHelo) {
    ScopedMachine named({.hostName = [] { return std::string("vm"); }});
    // The same mail goes to a server that takes EHLO and to one that refuses it; only the greeting
    // may differ. Client, folder and server are made anew in each round, so mail 1 is the one of
    // this round.
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse);
        Components c;
        qc::test::TempDir dir;
        qc::test::RealSmtpServer server(
            dir.file("received"), 1,
            refuse ? std::vector<std::string>{"--refuse-ehlo"} : std::vector<std::string>{});
        c.smtp.Hostname = server.hostname();
        c.mime.Execute();
        ASSERT_TRUE(server.finish());
        // A host name without a dot is no name a server can check: the address literal stands for it.
        EXPECT_EQ(server.read(1, "greeting"), refuse ? "HELO [127.0.0.1]" : "EHLO [127.0.0.1]");
        EXPECT_EQ(server.read(1, "envelope"), "ann@x.y\nbob@x.y");
        EXPECT_FALSE(c.smtp.Connected());
    }
}

TEST(RealServer, FiveMailsInOneSecondHaveFiveMessageIds) {
    // With the clock standing still, time alone cannot tell the five ids apart. The host name has
    // dots here, and so it can serve as the right side of the id.
    ScopedMachine fixed(
        {.clock = [] { return std::int64_t{946631045}; }, .hostName = [] { return std::string("pc1.x.y"); }});
    qc::test::TempDir dir;
    qc::test::RealSmtpServer server(dir.file("received"), 5);
    Components c;
    c.smtp.Hostname = server.hostname();
    for (int mail = 0; mail < 5; ++mail) c.mime.Execute();
    ASSERT_TRUE(server.finish());
    std::set<std::string> ids;
    for (int mail = 1; mail <= 5; ++mail) {
        const std::string id = server.read(mail, "message_id");
        EXPECT_TRUE(id.ends_with("@pc1.x.y>")) << id;
        EXPECT_THAT(defectsOf(server, mail), IsEmpty());
        // The set keeps equal ids once, so the five mails leave five entries only if no two ids
        // are the same.
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 5u);
}

TEST(RealServer, AnAddressOutsideAsciiGoesOnlyThroughSmtputf8) {
    const std::string jorg = "jörg@x.y";
    {
        Components c;
        c.mail.Recipients = {"Jörg <" + jorg + ">"};
        qc::test::TempDir dir;
        qc::test::RealSmtpServer server(dir.file("received"), 1, {"--smtputf8"});
        c.smtp.Hostname = server.hostname();
        c.mime.Execute();
        ASSERT_TRUE(server.finish());
        // The address travels as raw UTF-8 in the envelope. Encoded words exist for display names
        // and text, not for an address, which is why the server has to announce SMTPUTF8.
        EXPECT_EQ(server.read(1, "envelope"), "ann@x.y\n" + jorg);
        EXPECT_EQ(server.read(1, "to_names"), "Jörg");
        EXPECT_EQ(server.read(1, "to_addresses"), jorg);
        // Python's parser, written for RFC 5322, flags any local part outside
        // ASCII, though RFC 6532 allows it under SMTPUTF8.
        EXPECT_THAT(defectsOf(server, 1), ElementsAre("To: NonASCIILocalPartDefect"));
    }
    {
        Components c;
        c.mail.Recipients = {jorg};
        qc::test::TempDir dir;
        // The same address, but the server runs without --smtputf8, so the mail has to fail as a
        // whole and not go out with an altered address.
        qc::test::RealSmtpServer server(dir.file("received"), 1);
        c.smtp.Hostname = server.hostname();
        try {
            c.mime.Execute();
            ADD_FAILURE() << "no error";
        } catch (const EAddressError& e) {
            EXPECT_STREQ(e.what(),
                         "The server cannot deliver to an address with non-ASCII characters: jörg@x.y.");
        }
        // finish() reports that the one mail it waited for did not come, and the missing file
        // shows that the refusal came before any message was stored.
        EXPECT_FALSE(server.finish());
        EXPECT_FALSE(std::filesystem::exists(dir.file("received/1")));
    }
}

}  // namespace
}  // namespace qc::transport
