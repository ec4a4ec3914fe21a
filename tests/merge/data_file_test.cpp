// The data file on disk: its text by the file reading rule, its path in the
// message file, the summary line, its people and each row's files.
#include "merge/data_file.h"

#include <gtest/gtest.h>

#include <QString>

#include "common/file_error.h"
#include "common/text.h"
#include "support/temp_dir.h"

namespace qc::merge {
namespace {

using Lines = std::vector<std::string>;

// Both files hold the same row, so one loop can demand the same results of each. In the second,
// the byte 0xFC before "ller" cannot be UTF-8, so its text is read as Windows-1252, where 0xFC is
// ü and 0x80 the euro sign.
TEST(DataFile, TextIsUtf8WithoutItsBomElseWindows1252) {
    qc::test::TempDir dir;
    dir.write("utf8.csv", "\xEF\xBB\xBFName;Email\r\nM\xC3\xBCller \xE2\x82\xAC;m@x.y\r\n");
    dir.write("cp1252.csv", "Name;Email\r\nM\xFCller \x80;m@x.y\r\n");
    for (const char* file : {"utf8.csv", "cp1252.csv"}) {
        const auto t = readDataTable(dir.file(file));
        EXPECT_EQ(t->column("Name"), 0u) << file << ": no BOM before the first header";
        EXPECT_EQ(toQString(t->value(0, 0)), QString::fromUtf8("M\xC3\xBCller \xE2\x82\xAC")) << file;
        EXPECT_EQ(t->rowFor("m@x.y"), 0u) << file;
    }
    EXPECT_THROW(readDataTable(dir.file("missing.csv")), FileError);
}

TEST(DataFile, StoredPathIsRelativeInsideTheWorkingDirectory) {
    EXPECT_EQ(storedDataPath("/home/ann/Quillcast/members.csv", "/home/ann/Quillcast"), "members.csv");
    // A slash at the end of the directory makes no difference, and a folder below it stays in the
    // stored path.
    EXPECT_EQ(storedDataPath("/home/ann/Quillcast/data/m.csv", "/home/ann/Quillcast/"), "data/m.csv");
    // As plain text the directory is a prefix of this path too. The match has to end at a folder's
    // name, or "Old/m.csv" would be stored.
    EXPECT_EQ(storedDataPath("/home/ann/QuillcastOld/m.csv", "/home/ann/Quillcast"),
              "/home/ann/QuillcastOld/m.csv");
    EXPECT_EQ(storedDataPath("/srv/m.csv", "/home/ann/Quillcast"), "/srv/m.csv");
}

TEST(DataFile, SummaryLine) {
    auto file = [](const char* path, const std::string& text) {
        return DataFile{path, std::make_shared<const DataTable>(parseCsv(text))};
    };
    EXPECT_EQ(dataSummary(file("data/members.csv", "Email\na@x.y\nb@x.y\n")), "members.csv: 2 rows");
    EXPECT_EQ(dataSummary(file("m.csv", "Email\na@x.y\n")), "m.csv: 1 row");
    EXPECT_EQ(dataSummary(file("m.csv", "Email\na@x.y\nA@x.y\nb@x.y\nb@x.y\n")),
              "m.csv: 4 rows, 2 addresses twice");
    EXPECT_EQ(dataSummary(file("m.csv", "Email\na@x.y\na@x.y\n")), "m.csv: 2 rows, 1 address twice");
    EXPECT_EQ(dataSummary(file("m.csv", "Name\nAnn\n")), "m.csv: 1 row, no address column");
    // A null table beside a path stands for a file that could not be read; without a path there is
    // no data file, and the line is empty.
    EXPECT_EQ(dataSummary(DataFile{"gone.csv", nullptr}), "Cannot open file gone.csv");
    EXPECT_EQ(dataSummary(DataFile{}), "");
}

TEST(DataFile, PeopleOfTheRows) {
    // A row without an address gives no entry, and one without a name gives the bare address.
    // First and last name are joined without a stray blank when one is missing. The "Who" column
    // is found by its values, not its header.
    const struct {
        const char* text;
        Lines entries;
    } cases[] = {
        {"Email,Name\na@x.y,Ann Lee\nb@x.y,\n,Nobody\n", {"Ann Lee <a@x.y>", "b@x.y"}},
        {"First name,Last name,Mail\nAnn,Lee,a@x.y\n,Bob,b@x.y\nCarl,,c@x.y\n",
         {"Ann Lee <a@x.y>", "Bob <b@x.y>", "Carl <c@x.y>"}},
        {"Who\nDan <d@x.y>\n", {"d@x.y"}},
        // Each entry reads back as its row's name and addresses.
        {"Email,Name\na@x.y,\"Lee, Ann\"\n\"b@x.y; Cy <c@x.y>\",Bob@Home\n",
         {"\"Lee, Ann\" <a@x.y>", "Bob@Home <b@x.y>, c@x.y"}},
        {"Name\nAnn\n", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(rowEntries(DataTable(parseCsv(c.text))), c.entries) << c.text;
}

TEST(DataFile, FilesOfARow) {
    const DataTable one(parseCsv("Email,Attachment\na@x.y,invoices/1.pdf\nb@x.y,\n"));
    EXPECT_EQ(rowAttachments(one, 0), Lines{"invoices/1.pdf"});
    EXPECT_EQ(rowAttachments(one, 1), Lines{});
    EXPECT_EQ(rowAttachments(one, DataTable::npos), Lines{});
    const DataTable several(parseCsv("Email,Attachments\na@x.y,\" a.pdf ; b c.pdf;;\"\n"));
    // The cell is split at semicolons, blanks around each part go and empty parts are dropped, but
    // the blank inside "b c.pdf" stays.
    EXPECT_EQ(rowAttachments(several, 0), (Lines{"a.pdf", "b c.pdf"}));
    EXPECT_EQ(rowAttachments(DataTable(parseCsv("Email\na@x.y\n")), 0), Lines{});
}

}  // namespace
}  // namespace qc::merge
