#include "common/file_text.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

TEST(FileText, ReadsUtf8AsItIsAndEverythingElseAsWindows1252) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"plain ASCII\r\n", "plain ASCII\r\n"},
        {"Zo\xC3\xAB M\xC3\xBCller", "Zo\xC3\xAB M\xC3\xBCller"},            // UTF-8
        {"\xEF\xBB\xBFZo\xC3\xAB", "Zo\xC3\xAB"},                            // its mark dropped
        {"Zo\xEB M\xFCller \x80", "Zo\xC3\xAB M\xC3\xBCller \xE2\x82\xAC"},  // Windows-1252
        {"\xC3\xAB and \xEB", "\xC3\x83\xC2\xAB and \xC3\xAB"},              // mixed: all Windows-1252
        {"\xEF\xBB\xBF\xEB", "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xAB"},            // a mark before bad UTF-8
        {"", ""},
        // The text ends at a NUL: what follows is no text and has no say.
        {std::string("Zo\xC3\xAB\0\xEB", 6), "Zo\xC3\xAB"},
        {std::string("Zo\xEB\0\xC3\xAB", 6), "Zo\xC3\xAB"},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeFileText(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace qc
