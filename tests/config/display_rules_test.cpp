// How stored settings are brought into the controls.
#include "config/display_rules.h"

#include <gtest/gtest.h>

namespace qc::config::test {
namespace {

TEST(DisplayRules, TrackBarKeepsItsRange) {
    // Positions are held to 10 to 80. 9999999999 needs more than 32 bits, so it must be limited
    // before it is narrowed to int.
    const std::pair<long, int> cases[] = {{5, 10},   {10, 10}, {20, 20},         {80, 80},
                                          {200, 80}, {-7, 10}, {9999999999L, 80}};
    for (auto [stored, shown] : cases) EXPECT_EQ(barPosition(stored), shown) << stored;
}

TEST(DisplayRules, IndexOutsideAListSelectsNothing) {
    // Valid indexes run from 0 to count - 1. 4294967296 is 2^32, which cut to 32 bits would be 0
    // and select the first entry, so the range check has to see the full value.
    const std::tuple<long, int, int> cases[] = {{0, 5, 0},  {4, 5, 4},   {5, 5, -1},
                                                {7, 3, -1}, {-1, 3, -1}, {4294967296L, 3, -1}};
    for (auto [index, count, selected] : cases) EXPECT_EQ(listIndexOrNone(index, count), selected) << index;
}

TEST(DisplayRules, FontSizes) {
    // stored size, size the preview takes, entry of the size list
    const std::tuple<long, long, int> cases[] = {{8, 8, 3},        {5, 5, 0},     {18, 18, 13}, {4, 4, -1},
                                                 {19, 19, -1},     {30, 30, -1},  {0, 8, 3},    {-3, 8, 3},
                                                 {1638, 1638, -1}, {99999, 8, 3}, {1, 1, -1}};
    // 0, -3 and 99999 are unusable and become 8, while 1638 is still taken. The list starts at 5,
    // so 8 is entry 3; 4 and 19 are usable sizes without an entry.
    for (auto [stored, size, entry] : cases) {
        EXPECT_EQ(usableFontSize(stored), size) << stored;
        EXPECT_EQ(sizeListIndex(usableFontSize(stored)), entry) << stored;
    }
}

TEST(DisplayRules, FontNameFallsBackToTheWindowFont) {
    const std::vector<std::string> fonts{"Arial", "Default", "DejaVu Sans", "\xC9tude"};
    struct Case {
        const char* stored;
        const char* fallback;
        const char* name;
        int index;
    };
    const Case cases[] = {
        {"Arial", "DejaVu Sans", "Arial", 0},
        {"arial", "DejaVu Sans", "arial", 0},           // found without regard to case, kept as stored
        {"\xE9TUDE", "DejaVu Sans", "\xE9TUDE", 3},     // accented letters too
        {"Wingbats", "DejaVu Sans", "DejaVu Sans", 2},  // not installed: the window's font
        {"Wingbats", "dejavu sans", "dejavu sans", 2},
        {"Wingbats", "MS Sans Serif", "MS Sans Serif", -1},  // neither: nothing selected
        {"", "Default", "Default", 1},
    };
    for (const Case& c : cases) {
        // The name is set even when the index is -1, so a font missing from the list can still be
        // used.
        const FontChoice choice = chooseFont(fonts, c.stored, c.fallback);
        EXPECT_EQ(choice.name, c.name) << c.stored;
        EXPECT_EQ(choice.index, c.index) << c.stored;
    }
}

TEST(DisplayRules, CaptionsShowAmpersandsAsThemselves) {
    const std::pair<const char*, const char*> cases[] = {
        {"-", "-"}, {"&", "&&"}, {"a&&b", "a&&&&b"}, {"", ""}};
    // Qt reads a single & in a button's caption as a shortcut mark, so each one is doubled for
    // display and halved on the way back.
    for (auto [caption, shown] : cases) {
        EXPECT_EQ(captionForDisplay(caption), shown);
        EXPECT_EQ(captionFromDisplay(shown), caption);
    }
}

}  // namespace
}  // namespace qc::config::test
