#include "transport/mail_header.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qc::transport {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> header(const std::string& name, const std::string& value, HeaderKind kind) {
    std::vector<std::string> lines;
    append_header(lines, name, value, kind);
    return lines;
}

TEST(MailHeader, SevenBitValuesStandAsTheyAre) {
    const std::string wide(200, 'w');
    EXPECT_THAT(header("Subject", wide, HeaderKind::Text), ElementsAre("Subject: " + wide));
    EXPECT_THAT(header("Subject", "", HeaderKind::Text), ElementsAre("Subject: "));
    EXPECT_THAT(header("From", "\"Smith, Ann\" <ann@x.y>", HeaderKind::Address),
                ElementsAre("From: \"Smith, Ann\" <ann@x.y>"));
}

TEST(MailHeader, EightBitWordsBecomeEncodedWords) {
    struct Case {
        const char* name;
        const char* value;
        HeaderKind kind;
        const char* line;
    };
    const Case cases[] = {
        {"Subject",
         "Gr\xFC\xDF"
         "e aus K\xF6ln!",
         HeaderKind::Text, "Subject: =?windows-1252?Q?Gr=FC=DFe?= aus =?windows-1252?Q?K=F6ln!?="},
        {"Subject",
         "sch\xF6n \xFC"
         "ber alles",
         HeaderKind::Text, "Subject: =?windows-1252?Q?sch=F6n_=FCber?= alles"},
        {"Subject", "Hi J\xF6rg, how are you", HeaderKind::Text,
         "Subject: Hi =?windows-1252?Q?J=F6rg=2C?= how are you"},
        {"From", "J\xF6rg M\xFCller <j@x.y>", HeaderKind::Address,
         "From: =?windows-1252?Q?J=F6rg_M=FCller?= <j@x.y>"},
        {"To", "\"M\xFCller, J\xF6rg\" <j@x.y>, Ann <a@x.y>", HeaderKind::Address,
         "To: =?windows-1252?Q?M=FCller=2C_J=F6rg?= <j@x.y>, Ann <a@x.y>"},
        {"CC", "R\xE9my <r@x.y>,Z\xFC <z@x.y>", HeaderKind::Address,
         "CC: =?windows-1252?Q?R=E9my?= <r@x.y>,=?windows-1252?Q?Z=FC?= <z@x.y>"},
    };
    for (const auto& c : cases) EXPECT_THAT(header(c.name, c.value, c.kind), ElementsAre(c.line)) << c.value;
}

TEST(MailHeader, LongEncodedValuesAreFoldedIntoShortWords) {
    std::string value;
    for (int i = 0; i < 30; ++i) value += "\xC4rger ";
    value += "end";
    const auto lines = header("Subject", value, HeaderKind::Text);
    ASSERT_GT(lines.size(), 2u);
    std::string unfolded;
    for (const auto& line : lines) {
        EXPECT_LE(line.size(), 76u) << line;
        unfolded += line;
    }
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i][0], ' ');
    EXPECT_EQ(unfolded.find("=?windows-1252?Q?=C4rger_=C4rger"), 9u);
    EXPECT_TRUE(unfolded.ends_with("?= end"));
    std::size_t start = 0;
    while ((start = unfolded.find("=?", start)) != std::string::npos) {
        const std::size_t end = unfolded.find("?=", start + 17) + 2;
        EXPECT_LE(end - start, 75u);
        const std::string word = unfolded.substr(start, end - start);
        EXPECT_EQ(word.find(' '), std::string::npos) << word;
        start = end;
    }
}

TEST(MailHeader, ExtraLinesAreEncodedAfterTheirName) {
    std::vector<std::string> lines;
    append_header_line(lines, "Organization: Gr\xFCn & Co");
    append_header_line(lines, "X-Priority: 3");
    append_header_line(lines, "X-Note: a\r\nBcc: b");
    EXPECT_THAT(lines, ElementsAre("Organization: =?windows-1252?Q?Gr=FCn?= & Co", "X-Priority: 3",
                                   "X-Note: a  Bcc: b"));
}

}  // namespace
}  // namespace qc::transport
