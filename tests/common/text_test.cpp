/*
 * Checks the text helpers: conversion between UTF-8, QString and Windows-1252, counting and
 * cutting by character, case folding, comparison, and the full stop added to error messages.
 * codePageChar gives the UTF-8 form of a Windows-1252 code, which lets loops run over all 256
 * codes. compareNoCase, equalNoCase, foldKey and lowerCase are run over the same pairs, because
 * they must agree on which texts are equal.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include "common/prompts.h"
#include "common/utf8.h"

namespace qc {
namespace {

// Every character of Windows-1252 as UTF-8, by its code.
std::string codePageChar(int code) {
    std::string out;
    appendUtf8(out, windows1252Char(static_cast<unsigned char>(code)));
    return out;
}

TEST(Text, EveryCharacterSurvivesTheRoundTripThroughQString) {
    const std::string names =
        "\xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82w, \xCE\xA9mega, \xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F, "
        "\xE5\xB1\xB1\xE7\x94\xB0, \xF0\x9F\x98\x80";
    EXPECT_EQ(fromQString(toQString(names)), names);
    // Comparing with Qt's own decoder catches errors in the two conversions that would cancel out
    // in a round trip.
    EXPECT_EQ(toQString(names), QString::fromUtf8(names.c_str()));
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(fromQString(toQString(codePageChar(code))), codePageChar(code));
}

TEST(Text, WindowsCodesStandForTheirUnicodeCharacters) {
    EXPECT_EQ(windows1252Char(0x80), U'\u20AC');
    EXPECT_EQ(windows1252Char(0x9F), U'\u0178');
    EXPECT_EQ(windows1252Char(0xE4), U'\u00E4');
    EXPECT_EQ(windows1252Char(0x81), U'\u0081');  // undefined: the C1 control
    EXPECT_EQ(windows1252Code(U'\u20AC'), 0x80);
    // A character outside the code page gives -1, which cannot be mistaken for a code from 0 to
    // 255.
    EXPECT_EQ(windows1252Code(U'\u4E2D'), -1);
    EXPECT_EQ(windows1252ToUtf8("M\xFCller \x80"), "M\xC3\xBCller \xE2\x82\xAC");
}

TEST(Text, CountingAndCuttingNeverSplitACharacter) {
    // The characters take 1, 2, 3, 4 and 1 bytes, 11 in all. Character 2 therefore starts at byte
    // 1 + 2 = 3, and position 9, past the last character, gives the size 11.
    const std::string text = "a\xC3\xB6\xE6\x97\xA5\xF0\x9F\x98\x80z";  // a ö 日 😀 z
    EXPECT_EQ(charCount(text), 5u);
    EXPECT_EQ(charOffset(text, 2), 3u);
    EXPECT_EQ(charOffset(text, 9), text.size());
    EXPECT_EQ(firstChars(text, 4), "a\xC3\xB6\xE6\x97\xA5\xF0\x9F\x98\x80");
    EXPECT_EQ(firstChars(text, 0), "");
    // A stray byte is one character, so no walk runs past the end.
    EXPECT_EQ(charCount("\xC3"), 1u);
    // The first byte announces three bytes but only two are there, so each counts on its own.
    EXPECT_EQ(charCount("\xE6\x97"), 2u);
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));      // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));  // surrogate
    EXPECT_TRUE(isValidUtf8(text));
}

TEST(Text, LowerCaseFollowsTheCodePageForItsCharacters) {
    std::string upper = "ABC xyz ", lower = "abc xyz ";
    // 0xC0 and 0xDE are the ends of the accented capitals. 0xD7, the multiplication sign, lies
    // between them and has no case; 0xB5 and 0xDF keep themselves too.
    for (int code : {0xC0, 0xDE, 0xD7, 0x8A, 0x8C, 0x8E, 0x9F, 0xB5, 0xDF}) upper += codePageChar(code);
    for (int code : {0xE0, 0xFE, 0xD7, 0x9A, 0x9C, 0x9E, 0xFF, 0xB5, 0xDF}) lower += codePageChar(code);
    EXPECT_EQ(lowerCase(upper), lower);
    // Every other character of the code page keeps itself.
    for (int code = 0; code < 256; ++code) {
        const bool folds = (code >= 'A' && code <= 'Z') || (code >= 0xC0 && code <= 0xDE && code != 0xD7) ||
                           code == 0x8A || code == 0x8C || code == 0x8E || code == 0x9F;
        // Comparing with !folds fails both for a capital that stays as it is and for another
        // character that changes.
        EXPECT_EQ(lowerCase(codePageChar(code)) == codePageChar(code), !folds) << code;
    }
}

TEST(Text, EveryPairOfCodePageCharactersComparesAsBefore) {
    // Before, text was compared by its lower-cased Windows-1252 codes.
    const auto lowered = [](int code) {
        // Capital and small letters lie 32 apart here, as in 0xC4 + 32 = 0xE4. The three codes on
        // the next line lie 16 apart, as in 0x8A + 16 = 0x9A, and 0x9F pairs with 0xFF.
        if ((code >= 'A' && code <= 'Z') || (code >= 0xC0 && code <= 0xDE && code != 0xD7)) return code + 32;
        if (code == 0x8A || code == 0x8C || code == 0x8E) return code + 16;
        return code == 0x9F ? 0xFF : code;
    };
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            // Subtracting the two comparisons gives -1, 0 or 1. Results are reduced to this sign,
            // so the size of compareNoCase's result does not matter.
            const int was = (lowered(a) > lowered(b)) - (lowered(a) < lowered(b));
            const int r = compareNoCase("x" + codePageChar(a), "x" + codePageChar(b));
            ASSERT_EQ((r > 0) - (r < 0), was) << a << " vs " << b;
        }
}

TEST(Text, LowerCaseFoldsEveryScript) {
    struct Case {
        const char* text;
        const char* folded;
    };
    // The literals around the capital sharp s are split because a following E would be read as one
    // more hexadecimal digit of the escape.
    const Case cases[] = {
        {"\xC5\x81UKASZ \xC5\xBB\xC3\x93\xC5\x81W", "\xC5\x82ukasz \xC5\xBC\xC3\xB3\xC5\x82w"},  // Polish
        {"\xC4\x8C\xC3\x8DSLO \xC5\x98", "\xC4\x8D\xC3\xADslo \xC5\x99"},                        // Czech
        {"STRA\xE1\xBA\x9E"
         "E",
         "stra\xC3\x9F"
         "e"},                                               // capital sharp s folds to ß
        {"\xCE\xA9MEGA \xCE\xA3", "\xCF\x89mega \xCF\x83"},  // Greek
        {"\xD0\x96\xD0\x95\xD0\x9D\xD0\xAF", "\xD0\xB6\xD0\xB5\xD0\xBD\xD1\x8F"},  // Cyrillic
        {"\xE5\xB1\xB1\xE7\x94\xB0 \xF0\x9F\x98\x80", "\xE5\xB1\xB1\xE7\x94\xB0 \xF0\x9F\x98\x80"},
        {"\xE2\x84\xAA", "k"},  // the Kelvin sign is a k
    };
    for (const Case& c : cases) EXPECT_EQ(lowerCase(c.text), c.folded) << c.text;
}

TEST(Text, ComparisonIgnoresCaseAndKeepsTheCodePageOrder) {
    struct Case {
        std::string a;
        std::string b;
        int sign;
    };
    // The stray-byte rows differ from plain byte order: \xE6\x97 is a prefix of \xE6\x97\xA5 and
    // would sort first by bytes, but here it sorts after the complete character.
    const Case cases[] = {
        {"abc", "ABC", 0},
        {"a", "B", -1},
        {"Zeta", "alpha", 1},
        {"ab", "abc", -1},
        {"", "", 0},
        {codePageChar(0xC4), codePageChar(0xE4), 0},
        {"_", "a", -1},
        {"M" + codePageChar(0xFC) + "ller", "M" + codePageChar(0xDC) + "LLER", 0},
        // The code page's own order: the euro sign (0x80) before Š (0x8A) before à (0xE0).
        {codePageChar(0x80), codePageChar(0x8A), -1},
        {codePageChar(0x9A), codePageChar(0xE0), -1},
        {"z", codePageChar(0x80), -1},
        // Beyond the code page, after all of it, by the folded character.
        {codePageChar(0xFF), "\xC4\x81", -1},
        {"\xC5\x81UKASZ <L@X.PL>", "\xC5\x82ukasz <l@x.pl>", 0},
        {"\xCE\xA9mega", "\xCF\x89MEGA", 0},
        {"\xCE\xB1", "\xCE\xA9mega", -1},
        {"\xD0\x90", "\xD0\xB1", -1},
        {codePageChar(0xB5), "\xCE\xBC", -1},  // micro sign and Greek mu stay apart
        // A long shared start, the difference inside a character, and stray bytes.
        {"Person 1 x\xC5\x81", "Person 1 X\xC5\x82", 0},
        {"Person 1 \xC4\x84",
         "Person 1 \xC4\x85"
         "b",
         -1},
        {"\xE6\x97", "\xE6\x97\xA5", 1},
        {"a\xC5", "a\xC5\x81", 1},
    };
    for (const Case& c : cases) {
        const int r = compareNoCase(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(equalNoCase(c.a, c.b), c.sign == 0);
        // The keys must order under plain < and > just as compareNoCase orders the texts.
        const std::u32string ka = foldKey(c.a), kb = foldKey(c.b);
        EXPECT_EQ((ka > kb) - (ka < kb), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(lowerCase(c.a) == lowerCase(c.b), c.sign == 0);
    }
}

TEST(ErrorDisplay, AppendsAFullStopAfterCharactersAboveIt) {
    // The last character decides. Those above the full stop (0x2E) get one, such as x, 2 and /
    // (0x2F); the exclamation mark, - (0x2D) and the full stop itself do not. Empty text stays
    // empty.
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
