// Found by fuzzing the macros: a replacement that keeps forming its own search
// text (here the name of a recipient, which saved mail can bring in) must stop
// growing the text at a size every mail can afford.
#include <gtest/gtest.h>

#include "addresses/address_entry.h"

namespace qc::addresses {
namespace {

TEST(ReplaceAll, AReplacementThatKeepsFormingItsSearchTextStopsGrowing) {
    // Each "@a" replaced brings "@" and "a" together again, without end.
    const std::string text = "@@@@@@@\xF1J@@a";
    const std::string replacement("aa&1a\xBD@0@pH\0\x03`>@@@", 18);
    const std::string out = ReplaceAll(text, "@a", replacement);
    EXPECT_GT(out.size(), 1000u) << "it did grow";
    EXPECT_LE(out.size(), text.size() + (1u << 20) + replacement.size());
}

}  // namespace
}  // namespace qc::addresses
