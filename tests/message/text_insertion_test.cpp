/*
 * Checks, without a window, how a bar is built from a character and a length, and how a file's raw
 * bytes become text for insertion.
 */
#include "message/text_insertion.h"

#include <gtest/gtest.h>

namespace qc::message {
namespace {

TEST(TextInsertion, Bar) {
    // The length is signed: zero and negative values give an empty bar.
    struct Case {
        std::string barChar;
        long length;
        std::string expected;
    } cases[] = {
        {"=", 40, std::string(40, '=')},       {"*#", 3, "***"},  // only the first character counts
        {"\xA7", 10, std::string(10, '\xA7')}, {"", 10, ""},     {"-", 0, ""}, {"-", -3, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(barText(c.barChar, c.length), c.expected) << c.barChar << c.length;
}

// CR LF, LF and a lone CR each end a line, so "\r\r" yields an empty one. A NUL hides what follows
// it, and an unfinished last line is completed.
TEST(TextInsertion, FileTextEndsEveryLineWithCrLf) {
    struct Case {
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"one\r\ntwo", "one\r\ntwo\r\n"},
        {"one\ntwo\n", "one\r\ntwo\r\n"},
        {"one\rtwo\r\rthree", "one\r\ntwo\r\n\r\nthree\r\n"},
        {std::string("one\r\ntw") + '\0' + "o\r\n", "one\r\ntw\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(fileInsertionText(c.bytes), c.expected) << c.bytes;
}

}  // namespace
}  // namespace qc::message
