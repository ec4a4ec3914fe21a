/*
 * Checks how text is split into entries and joined again, and how list files are saved and loaded.
 * Reading takes CR, LF and CRLF as line ends, while writing puts CRLF after each entry. File
 * failures reach the caller as FileError.
 */
#include "common/list_file.h"

#include <gtest/gtest.h>

#include "common/file_error.h"
#include "support/temp_dir.h"

namespace qc {
namespace {

using Lines = std::vector<std::string>;

TEST(ListFile, LineEndsAndTheRestOfTheText) {
    struct Case {
        std::string text;
        Lines lines;
    };
    // CRLF is one line end but LF CR is two, hence the empty middle entry of a\n\rb. A final line
    // end adds no entry, and a NUL ends the text. The explicit lengths 9 and 2 keep std::string
    // from stopping at that NUL.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"\r\n\r\n", {"", ""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {std::string("ab\0cd\r\nef", 9), {"ab"}},
        {std::string("\0x", 2), {}},
        {"x\xE4\xFF\r\n", {"x\xE4\xFF"}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseListText(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST(ListFile, WritesCrLfAfterEveryEntry) {
    EXPECT_EQ(formatListText({}), "");
    EXPECT_EQ(formatListText({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

TEST(ListFile, SaveAndLoadRoundTrip) {
    test::TempDir dir;
    const std::string path = dir.file("list.qcg");
    saveListFile(path, {"Bob <b@x.org>", "", "\xC3\xA9"});
    EXPECT_EQ(dir.read("list.qcg"), "Bob <b@x.org>\r\n\r\n\xC3\xA9\r\n") << "UTF-8 without a mark";
    EXPECT_EQ(loadListFile(path), (Lines{"Bob <b@x.org>", "", "\xC3\xA9"}));
    // Saving an empty list empties the existing file.
    saveListFile(path, {});
    EXPECT_EQ(dir.read("list.qcg"), "");
}

TEST(ListFile, ErrorsCarryTheProgramsTexts) {
    test::TempDir dir;
    try {
        loadListFile(dir.file("missing.qcg"));
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + dir.file("missing.qcg"));
    }
    try {
        saveListFile(dir.file("no/such/folder/x.qcg"), {"a"});
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + dir.file("no/such/folder/x.qcg"));
    }
}

TEST(ListFile, AHugeLineWithoutLineEndIsOneEntry) {
    // 4 << 20 is 4194304 characters for each entry.
    const std::string big(4 << 20, 'x');
    const Lines lines = parseListText(big + "\r" + big);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].size(), big.size());
}

}  // namespace
}  // namespace qc
