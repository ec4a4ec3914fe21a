#include <gtest/gtest.h>

#include "common/prompts.h"
#include "common/text.h"

namespace qc {
namespace {

TEST(Text, EveryByteSurvivesTheRoundTripThroughQString) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    EXPECT_EQ(fromQString(toQString(all)), all);
}

TEST(Text, WindowsCharactersMapToTheirUnicodeCodePoints) {
    EXPECT_EQ(toQString("\x80").at(0).unicode(), 0x20AC);  // euro sign
    EXPECT_EQ(toQString("\x9F").at(0).unicode(), 0x0178);  // Y diaeresis
    EXPECT_EQ(toQString("\xE4").at(0).unicode(), 0x00E4);
    EXPECT_EQ(fromQString(QString::fromUtf8("\xE2\x82\xAC")), "\x80");
    EXPECT_EQ(fromQString(QString::fromUtf8("\xE4\xB8\xAD")), "?");  // not in the code page
}

TEST(Text, LowerCaseFollowsTheCodePage) {
    EXPECT_EQ(lowerCase("ABC xyz \xC0\xDE\xD7\x8A\x8C\x8E\x9F"), "abc xyz \xE0\xFE\xD7\x9A\x9C\x9E\xFF");
}

TEST(Text, ComparisonIgnoresCaseAndOrdersByLowerCasedBytes) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"abc", "ABC", 0},  {"a", "B", -1},   {"Zeta", "alpha", 1}, {"ab", "abc", -1},
        {"", "", 0},        {"\xC4", "\xE4", 0}, {"_", "a", -1},     {"M\xFCller", "M\xDCLLER", 0},
    };
    for (const Case& c : cases) {
        const int r = compareNoCase(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(equalNoCase(c.a, c.b), c.sign == 0);
    }
}

TEST(ErrorDisplay, AppendsAFullStopAfterCharactersAboveIt) {
    EXPECT_EQ(errorDisplayText("Cannot open file x.txt"), "Cannot open file x.txt.");
    EXPECT_EQ(errorDisplayText("Failed 2"), "Failed 2.");
    EXPECT_EQ(errorDisplayText("Done."), "Done.");
    EXPECT_EQ(errorDisplayText("Really!"), "Really!");
    EXPECT_EQ(errorDisplayText("a-"), "a-");
    EXPECT_EQ(errorDisplayText("path/"), "path/.");
    EXPECT_EQ(errorDisplayText(""), "");
}

}  // namespace
}  // namespace qc
