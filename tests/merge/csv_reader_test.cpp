// The data file's text read as rows of cells, and a big file read whole.
#include "merge/csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge/data_file.h"
#include "support/temp_dir.h"

namespace qc::merge {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Compares the tables read from short texts, from UTF-16 files and from one big file with the rows
// expected. This helper copies a CsvTable into plain rows: cell() counts the header as row 0 while
// rows() counts only the data, hence the loop up to and including rows(). The tests that go
// through a file use readDataTable instead, whose table gives the header by columnName() and
// numbers its data rows from 0 in value().
Rows all(const CsvTable& t) {
    Rows rows;
    for (std::size_t r = 0; r <= t.rows(); ++r) {
        rows.emplace_back();
        for (std::size_t c = 0; c < t.columns(); ++c) rows.back().emplace_back(t.cell(r, c));
    }
    return rows;
}

struct Case {
    const char* what;
    std::string text;
    Rows rows;  // the header first
};

TEST(CsvReader, ReadsTheTableOfEachText) {
    // The header fixes the number of columns: under "a,b,c" the line "1" is filled up to three
    // cells and "1,2,3,4,5" loses 4 and 5. A line holding just "," is not blank, so it gives a row
    // of empty cells. In the last case "sep=;x,y" has one semicolon and one comma; the tie goes to
    // the comma, so the cells are "sep=;x" and "y".
    const Case cases[] = {
        {"commas, CR LF",
         "Name,Email\r\nAnn,a@x.y\r\nBob,b@x.y\r\n",
         {{"Name", "Email"}, {"Ann", "a@x.y"}, {"Bob", "b@x.y"}}},
        {"semicolons, the spreadsheet's form where the comma is the decimal mark",
         "Name;Amount\nAnn;12,50\n",
         {{"Name", "Amount"}, {"Ann", "12,50"}}},
        {"tabs",
         "Name\tAmount\tNote, kept\nAnn\t1,5\t\n",
         {{"Name", "Amount", "Note, kept"}, {"Ann", "1,5", ""}}},
        {"a separator inside quotes in the header does not count",
         "\"a;b;c\",x\n1,2\n",
         {{"a;b;c", "x"}, {"1", "2"}}},
        {"quotes: separators, doubled quotes, line breaks kept",
         "Name,Note\n\"Lee, Ann\",\"she said \"\"hi\"\"\"\n\"Bob\",\"two\r\nlines\nhere\"\n",
         {{"Name", "Note"}, {"Lee, Ann", "she said \"hi\""}, {"Bob", "two\r\nlines\nhere"}}},
        {"lone CR and no line end at the end", "a,b\r1,2\r3,4", {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
        {"blank lines before, between and after are no rows",
         "\r\n\na,b\n\n1,2\r\n\r\n3,4\n\n",
         {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
        {"ragged rows: short ones get empty cells, long ones lose the extra",
         "a,b,c\n1\n1,2,3,4,5\n,\n",
         {{"a", "b", "c"}, {"1", "", ""}, {"1", "2", "3"}, {"", "", ""}}},
        {"an empty quoted field and text after a closing quote",
         "a,b\n\"\",\"x\"y\n",
         {{"a", "b"}, {"", "xy"}}},
        {"a quote inside an unquoted field is a quote",
         "a,b\n5\" disk,ok\n",
         {{"a", "b"}, {"5\" disk", "ok"}}},
        {"an open quote runs to the end of the text",
         "a,b\n1,\"no end\n2,3\n",
         {{"a", "b"}, {"1", "no end\n2,3\n"}}},
        {"one column", "Email\na@x.y\n", {{"Email"}, {"a@x.y"}}},
        {"a first line sep= names the separator and is no row",
         "sep=;\r\nName;Amount, total\r\nAnn;1,5\r\n",
         {{"Name", "Amount, total"}, {"Ann", "1,5"}}},
        {"sep= in capitals, a tab, a lone LF", "SEP=\t\na;b\tc\n1\t2\n", {{"a;b", "c"}, {"1", "2"}}},
        {"sep= after blank lines, naming a character that is no usual separator",
         "\r\nsep=|\na|b\n1|2,3\n",
         {{"a", "b"}, {"1", "2,3"}}},
        {"sep= with more after it is a header like any other",
         "sep=;x,y\n1,2\n",
         {{"sep=;x", "y"}, {"1", "2"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(all(parseCsv(c.text)), c.rows) << c.what;
}

TEST(CsvReader, AnEmptyTextHasNoColumns) {
    // Nothing at all, line ends alone, and a sep= line with no header after it, both with and
    // without a line end of its own.
    for (const char* text : {"", "\r\n\n\r", "sep=,", "sep=;\r\n\r\n"}) {
        const CsvTable t = parseCsv(text);
        EXPECT_EQ(t.columns(), 0u);
        EXPECT_EQ(t.rows(), 0u);
    }
}

TEST(CsvReader, SeparatorOfTheHeaderLine) {
    // Only the first line counts: "a;b\n1,2,3,4" has one semicolon there, which wins although the
    // next line has three commas. "a,b;c,d" has two commas against one semicolon. With no
    // separator at all, as in "single", the answer is the comma.
    const std::pair<const char*, char> cases[] = {
        {"a,b;c,d", ','}, {"a;b;c,d", ';'},      {"a\tb\tc;d", '\t'},
        {"single", ','},  {"a;b\n1,2,3,4", ';'}, {"a,b\tc", ','},  // a tie goes to the comma
    };
    for (const auto& [text, sep] : cases) EXPECT_EQ(detectSeparator(text), sep) << text;
}

// A data file as spreadsheet programs save "Unicode text": UTF-16 with its
// byte order mark, either order, read as the same table.
TEST(CsvReader, UnicodeTextFilesReadByTheirByteOrderMark) {
    // The emoji lies above U+FFFF and takes two UTF-16 units, so the reader must join a surrogate
    // pair into one UTF-8 character in either byte order.
    const std::u16string text = u"Name\tEmail\r\nJörg Müller\tj@x.y\r\n山田 😀\tyamada@x.y\r\n";
    const Rows rows = {{"Name", "Email"}, {"Jörg Müller", "j@x.y"}, {"山田 😀", "yamada@x.y"}};
    // Splits each unit by shifting, so the bytes do not depend on the machine's own order. The
    // mark U+FEFF goes through it as well and comes out as FF FE or FE FF.
    const auto bytesOf = [](const std::u16string& units, bool bigEndian) {
        std::string bytes;
        for (char16_t unit : units) {
            const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        return bytes;
    };
    qc::test::TempDir dir;
    for (const bool bigEndian : {false, true}) {
        dir.write("unicode.txt", bytesOf(u"\uFEFF" + text, bigEndian));
        const auto table = readDataTable(dir.file("unicode.txt"));
        // Starts with one empty row for the header, which is filled from the column names; the
        // data rows are appended after it, to match the layout of the expected rows.
        Rows read(1);
        for (std::size_t c = 0; c < table->columns(); ++c) read[0].emplace_back(table->columnName(c));
        for (std::size_t r = 0; r < table->rows(); ++r) {
            read.emplace_back();
            for (std::size_t c = 0; c < table->columns(); ++c) read.back().emplace_back(table->value(r, c));
        }
        EXPECT_EQ(read, rows) << bigEndian;
    }
    // Units no character stands for read as U+FFFD, and nothing is lost after them.
    const std::string lone =
        bytesOf(u"\uFEFFa,b\n", false) + std::string("\x00\xD8", 2) + bytesOf(u",x\n", false) + "z";
    // The bytes 00 D8 are the unit D800, the first half of a surrogate pair, with a comma where
    // the second half belongs. Their length is given because the literal starts with a zero byte
    // and would otherwise be taken as empty. The final "z" is half a unit and becomes the second
    // U+FFFD.
    EXPECT_EQ(decodeDataText(lone), "a,b\n\uFFFD,x\n\uFFFD");
    // A file without the mark reads by the rule of every text file.
    EXPECT_EQ(decodeDataText("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"), "Grüß");
    // FC and DF are not valid UTF-8 here, so each is read as one character, ü and ß, as in
    // Latin-1.
    EXPECT_EQ(decodeDataText("Gr\xFC\xDF"), "Grüß");
}

// A 50 MB file, made here, is read whole: every row is there and a quoted
// field far into it keeps its separator and line break. (Row n names pn.)
TEST(CsvReader, AFiftyMegabyteFile) {
    std::string text = "Email;Name;Note\r\n";
    const std::string note(420, 'n');
    std::size_t rows = 0;
    // A row takes about 455 bytes, so the loop ends near row 115000, well past the special row at
    // 100000.
    while (text.size() < 50u * 1024 * 1024) {
        text +=
            "p" + std::to_string(rows) + "@example.org;Person " + std::to_string(rows) + ";" + note + "\r\n";
        ++rows;
        // Rows 0 to 99999 exist at this point, so the quoted row gets index 100000. Counting it
        // here keeps the next row's number equal to its index, which the lookups below rely on.
        if (rows == 100000) text += "q@example.org;\"Quoted; with\r\nbreak\";x\r\n", ++rows;
    }
    qc::test::TempDir dir;
    dir.write("big.csv", text);
    text.clear();
    const auto table = readDataTable(dir.file("big.csv"));
    const DataTable& t = *table;
    // Stops the test on a wrong count, since rows - 1 is used as an index further down.
    ASSERT_EQ(t.rows(), rows);
    EXPECT_EQ(t.columns(), 3u);
    EXPECT_EQ(t.value(100000, 1), "Quoted; with\r\nbreak");
    // Finds a row by its address; row n holds pn, so the number in the address is the expected
    // index.
    EXPECT_EQ(t.rowFor("p77777@example.org"), 77777u);
    EXPECT_EQ(t.value(rows - 1, 0), "p" + std::to_string(rows - 1) + "@example.org");
    // The last row's note must have all 420 characters, which shows that the end of the file was
    // not cut off.
    EXPECT_EQ(t.value(rows - 1, 2), note);
}

}  // namespace
}  // namespace qc::merge
