#include "transport/mail_header.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "transport/address_header.h"
#include "transport/ip_misc.h"

namespace qc::transport {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> header(const std::string& name, const std::string& value, HeaderKind kind) {
    std::vector<std::string> lines;
    appendHeader(lines, name, value, kind);
    return lines;
}

TEST(MailHeader, SevenBitValuesStandAsTheyAre) {
    // The line comes to 209 characters and still stays whole: the limit of 76 that encoded values
    // keep does not apply to plain ASCII text.
    const std::string wide(200, 'w');
    EXPECT_THAT(header("Subject", wide, HeaderKind::Text), ElementsAre("Subject: " + wide));
    EXPECT_THAT(header("Subject", "", HeaderKind::Text), ElementsAre("Subject: "));
    EXPECT_THAT(header("From", "\"Smith, Ann\" <ann@x.y>", HeaderKind::Address),
                ElementsAre("From: \"Smith, Ann\" <ann@x.y>"));
}

// Text outside ASCII goes as encoded words in UTF-8, B or Q whichever is
// shorter; display names with specials as quoted strings; addresses as they stand.
TEST(MailHeader, ValuesGoAsTheStandardsWantThem) {
    struct Case {
        const char* name;
        const char* value;
        HeaderKind kind;
        const char* line;
    };
    const Case cases[] = {
        {"Subject", "Grüße aus Köln!", HeaderKind::Text,
         "Subject: =?utf-8?B?R3LDvMOfZQ==?= aus =?utf-8?B?S8O2bG4h?="},
        {"Subject", "schön über alles", HeaderKind::Text, "Subject: =?utf-8?B?c2Now7ZuIMO8YmVy?= alles"},
        {"Subject", "Bibliothèque", HeaderKind::Text, "Subject: =?utf-8?Q?Biblioth=C3=A8que?="},
        {"Subject", "Fiancée", HeaderKind::Text, "Subject: =?utf-8?Q?Fianc=C3=A9e?="},  // a tie goes to Q
        {"From", "Jörg Müller <j@x.y>", HeaderKind::Address,
         "From: =?utf-8?B?SsO2cmcgTcO8bGxlcg==?= <j@x.y>"},
        {"To", "\"Müller, Jörg\" <j@x.y>, Ann <a@x.y>", HeaderKind::Address,
         "To: =?utf-8?B?TcO8bGxlciwgSsO2cmc=?= <j@x.y>, Ann <a@x.y>"},
        {"CC", "Rémy <r@x.y>,Zü <z@x.y>", HeaderKind::Address,
         "CC: =?utf-8?B?UsOpbXk=?= <r@x.y>,=?utf-8?B?WsO8?= <z@x.y>"},
        // A special in a name would split the mailbox: the name goes quoted.
        {"To", "Smith, John <j@x.y>", HeaderKind::Address, "To: \"Smith, John\" <j@x.y>"},
        {"To", "J. Smith <j@x.y>", HeaderKind::Address, "To: \"J. Smith\" <j@x.y>"},
        {"To", "O'Brien, \"Pat\" \\ <p@x.y>", HeaderKind::Address,
         "To: \"O'Brien, \\\"Pat\\\" \\\\\" <p@x.y>"},
        {"To", "ann@home <ann@x.y>", HeaderKind::Address, "To: \"ann@home\" <ann@x.y>"},
        // An encoded word glued to "<" gets a blank.
        {"To", "Jörg<j@x.y>", HeaderKind::Address, "To: =?utf-8?B?SsO2cmc=?= <j@x.y>"},
        // Comments keep their parentheses; their words outside ASCII are encoded.
        {"To", "ann@x.y (Grüße)", HeaderKind::Address, "To: ann@x.y (=?utf-8?B?R3LDvMOfZQ==?=)"},
        {"To", "Ann (Büro Köln) <a@x.y>", HeaderKind::Address,
         "To: Ann (=?utf-8?B?QsO8cm8gS8O2bG4=?=) <a@x.y>"},
        // An address is never encoded: outside ASCII it needs SMTPUTF8.
        {"To", "jörg@x.y", HeaderKind::Address, "To: jörg@x.y"},
        {"To", "Jörg <jörg@x.y>", HeaderKind::Address, "To: =?utf-8?B?SsO2cmc=?= <jörg@x.y>"},
        {"To", "ann@x.y, bob@x.y", HeaderKind::Address, "To: ann@x.y, bob@x.y"},
        // A list separates with ","; a ";" would end a group.
        {"To", "ann@x.y; Bob <bob@x.y>;cy@x.y", HeaderKind::Address, "To: ann@x.y, Bob <bob@x.y>,cy@x.y"},
        // A domain outside ASCII goes in its ASCII form, a local part as it stands.
        {"To", "Ann <ann@müller.de>", HeaderKind::Address, "To: Ann <ann@xn--mller-kva.de>"},
        {"To", "jörg@müller.de", HeaderKind::Address, "To: jörg@xn--mller-kva.de"},
        {"To", "Łukasz Żółw <l@x.pl>", HeaderKind::Address, "To: =?utf-8?B?xYF1a2FzeiDFu8OzxYJ3?= <l@x.pl>"},
        {"To", "😀 Smile <s@x.y>", HeaderKind::Address, "To: =?utf-8?B?8J+YgCBTbWlsZQ==?= <s@x.y>"},
    };
    for (const auto& c : cases) EXPECT_THAT(header(c.name, c.value, c.kind), ElementsAre(c.line)) << c.value;
}

// A mailbox's text reads back as its address, in the header written from it
// too, whatever its name holds.
TEST(MailHeader, AMailboxReadsBackAsItsAddress) {
    for (const char* name : {"Ann Lee", "Team @ Home", "Ann@Home", "A > B", "A <b@x.y>", "Lee, Ann", "x; y",
                             "Pat \"P\" \\", "(c)", "Jörg Müller", "[x]", " padded ", ""}) {
        const std::string text = mailboxText(name, "a@x.y");
        EXPECT_THAT(headerAddresses(text), ElementsAre("a@x.y")) << text;
        const auto lines = header("To", text, HeaderKind::Address);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_THAT(headerAddresses(lines[0].substr(3)), ElementsAre("a@x.y")) << lines[0];
    }
    EXPECT_EQ(mailboxText("Ann Lee", "a@x.y"), "Ann Lee <a@x.y>");
    EXPECT_EQ(mailboxText("Team @ Home", "a@x.y"), "\"Team @ Home\" <a@x.y>");
    EXPECT_EQ(mailboxText("", "a@x.y"), "a@x.y");
}

// A mail in ASCII keeps every value as typed where the value is already valid.
TEST(MailHeader, ValidAsciiValuesStandAsTyped) {
    // Leading blanks and text after the address pass unchanged. The encoded word in the last value
    // is plain ASCII as typed, so it is not encoded a second time.
    for (const char* value : {"Ann Lee <ann@x.y>", "\"Smith, Ann\" <ann@x.y>", "Ann<a@x.y>",
                              "O'Brien <o@x.y>", "ann@x.y (home)", "Ann (work) <a@x.y>", "  <a@x.y>",
                              "nobody", "Bob <bob@x.y> X-Evil: 1", "=?utf-8?Q?typed?= <t@x.y>"})
        EXPECT_THAT(header("To", value, HeaderKind::Address), ElementsAre(std::string("To: ") + value));
}

TEST(MailHeader, LongEncodedValuesAreFoldedIntoShortWords) {
    // Each "Ärger " is 7 bytes, so 30 of them make 210 bytes or 280 base64 characters, far more
    // than one encoded word of 75 can hold.
    std::string value;
    for (int i = 0; i < 30; ++i) value += "Ärger ";
    value += "end";
    const auto lines = header("Subject", value, HeaderKind::Text);
    ASSERT_GT(lines.size(), 2u);
    std::string unfolded;
    for (const auto& line : lines) {
        EXPECT_LE(line.size(), 76u) << line;
        unfolded += line;
    }
    // Without the leading blank a reader would take a continuation line for a new header.
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i][0], ' ');
    // "Subject: " fills positions 0 to 8, so 9 means the first encoded word stands on the header's
    // own line.
    EXPECT_EQ(unfolded.find("=?utf-8?B?w4RyZ2VyIMOEcmdlc"), 9u);
    EXPECT_TRUE(unfolded.ends_with("?= end"));
    std::size_t start = 0;
    while ((start = unfolded.find("=?", start)) != std::string::npos) {
        // The search for the closing "?=" begins behind the ten characters of "=?utf-8?B?"; the 2
        // added moves end past the closing mark.
        const std::size_t end = unfolded.find("?=", start + 10) + 2;
        EXPECT_LE(end - start, 75u);
        const std::string word = unfolded.substr(start, end - start);
        EXPECT_EQ(word.find(' '), std::string::npos) << word;
        start = end;
    }
}

// Every word holds whole characters: cut anywhere else, a reader shows the
// halves as replacement characters.
TEST(MailHeader, EncodedWordsNeverSplitACharacter) {
    // These characters take 2, 3, 3 and 4 bytes. A word of 75 characters leaves 63 for the
    // payload, which is 15 base64 groups or 45 bytes. Filling it up would cut an "é" in half, as
    // 45 is odd, so the writer has to stop earlier.
    for (const std::string character : {"é", "€", "山", "😀"}) {
        for (int count : {1, 20, 37, 80}) {
            std::string name;
            for (int i = 0; i < count; ++i) name += character;
            for (const auto& line : header("From", name + " <a@x.y>", HeaderKind::Address)) {
                std::size_t start = 0;
                while ((start = line.find("=?utf-8?", start)) != std::string::npos) {
                    const std::size_t end = line.find("?=", start + 10);
                    const std::string payload = line.substr(start + 10, end - start - 10);
                    EXPECT_LE(end + 2 - start, 75u);
                    // B: whole groups of bytes of whole characters; Q: whole "=XX" runs.
                    if (line[start + 8] == 'B') {
                        // The name repeats one character, so a remainder means a split one. The
                        // blank before "<" must stay outside the word, or it would upset this
                        // count.
                        std::vector<std::string> one{payload};
                        EXPECT_EQ(decode_base64(one).size() % character.size(), 0u) << line;
                    } else {
                        EXPECT_EQ(payload.size() % (3 * character.size()), 0u) << line;
                    }
                    start = end;
                }
            }
        }
    }
}

TEST(MailHeader, ExtraLinesAreEncodedAfterTheirName) {
    std::vector<std::string> lines;
    appendHeaderLine(lines, "Organization: Bibliothèque & Co");
    appendHeaderLine(lines, "X-Priority: 5");
    appendHeaderLine(lines, "X-Note: a\r\nBcc: b");
    EXPECT_THAT(lines, ElementsAre("Organization: =?utf-8?Q?Biblioth=C3=A8que?= & Co", "X-Priority: 5",
                                   "X-Note: a  Bcc: b"));
}

}  // namespace
}  // namespace qc::transport
