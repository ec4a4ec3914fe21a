/*
 * Writes and reads message files in temporary folders and checks their exact bytes or the values
 * read back. Byte comparisons hold the layout and what a save leaves alone; values read back hold
 * the counts, limits, encodings and quoting. One parameterised test runs a table of file texts
 * through the reader, each with the body and attachments it must give. The last test goes a layer
 * down, to IniFile, and holds a batch of keys written at once to the result of single writes.
 * Tests share no state, as each makes its own folder.
 */
#include "message/message_file.h"

#include <gtest/gtest.h>

#include <set>

#include "common/file_error.h"
#include "common/files.h"
#include "common/ini_file.h"
#include "common/text.h"
#include "common/utf8.h"
#include "support/temp_dir.h"

namespace qc::message {
namespace {

using Lines = std::vector<std::string>;

// With no lines and no attachments their sections are not written at all, and neither is a format
// or a data file.
TEST(MessageFile, EmptyMessageWritesOnlyTheThreeKeys) {
    test::TempDir dir;
    writeMessageFile(dir.file("m.qcm"), {});
    EXPECT_EQ(dir.read("m.qcm"), "[Message]\r\nSubject=\r\nBody=0\r\nAttachments=0\r\n");
}

TEST(MessageFile, NewFileHoldsTheKeysInTheirOrder) {
    test::TempDir dir;
    // The empty second line still gets its key, "1=", so the numbers run without a gap and match
    // Body=3.
    writeMessageFile(dir.file("m.qcm"), {"Hello", {"first", "", "third"}, {"/a/x.zip"}});
    EXPECT_EQ(dir.read("m.qcm"),
              "[Message]\r\nSubject=Hello\r\nBody=3\r\nAttachments=1\r\n"
              "[Body]\r\n0=first\r\n1=\r\n2=third\r\n[Attachments]\r\n0=/a/x.zip\r\n");
}

// The count falls from 4 to 1, so keys 1 to 3 must go, and [Attachments] goes with its header once
// nothing is left in it. The comment, the foreign section and the key Extra stay where they were.
TEST(MessageFile, SavingOverAFileReplacesOnlyTheMessage) {
    test::TempDir dir;
    dir.write("m.qcm",
              "; kept\r\n[Other]\r\nk=v\r\n[Message]\r\nExtra=1\r\nSubject=old\r\nBody=4\r\n"
              "[Body]\r\n0=a\r\n1=b\r\n2=c\r\n3=d\r\n[Attachments]\r\n0=/old\r\n1=/older\r\n");
    writeMessageFile(dir.file("m.qcm"), {"new", {"only"}, {}});
    EXPECT_EQ(dir.read("m.qcm"),
              "; kept\r\n[Other]\r\nk=v\r\n[Message]\r\nExtra=1\r\nSubject=new\r\nBody=1\r\nAttachments=0\r\n"
              "[Body]\r\n0=only\r\n");
}

// A file without a Format key reads as plain text, and saving it must not add the key: the bytes
// are compared to show that.
TEST(MessageFile, FormatIsMarkdownOnlyWhereTheFileSaysSoAndAPlainFileSavesUnchanged) {
    test::TempDir dir;
    const std::string old =
        "[Message]\r\nSubject=News\r\nBody=1\r\nAttachments=0\r\n[Body]\r\n0=*as typed*\r\n";
    dir.write("old.qcm", old);
    MessageDocument doc = readMessageFile(dir.file("old.qcm"));
    EXPECT_EQ(doc.format, MessageFormat::PlainText);
    writeMessageFile(dir.file("old.qcm"), doc);
    EXPECT_EQ(dir.read("old.qcm"), old);

    doc.format = MessageFormat::Markdown;
    writeMessageFile(dir.file("old.qcm"), doc);
    EXPECT_EQ(readMessageFile(dir.file("old.qcm")).format, MessageFormat::Markdown);
    // The format is only a mark beside the text; the asterisks in the body are stored as typed.
    EXPECT_EQ(readMessageFile(dir.file("old.qcm")).body, Lines{"*as typed*"});
    // Back to plain keeps the key, now saying so.
    doc.format = MessageFormat::PlainText;
    writeMessageFile(dir.file("old.qcm"), doc);
    EXPECT_EQ(readMessageFile(dir.file("old.qcm")).format, MessageFormat::PlainText);
    // A format this version does not know shows the text as written.
    for (const char* value : {"2", "-1", "x"}) {
        dir.write("odd.qcm", std::string("[Message]\r\nFormat=") + value + "\r\n");
        EXPECT_EQ(readMessageFile(dir.file("odd.qcm")).format, MessageFormat::PlainText) << value;
    }
}

TEST(MessageFile, RoundTripKeepsEveryValueUpToItsLimit) {
    test::TempDir dir;
    const std::string longLine(3000, 'x');
    std::string longPolish;
    // Each ł takes two bytes. A limit of 2047 bytes would keep only 1023 letters and cut the next
    // one in half, leaving invalid UTF-8.
    for (int i = 0; i < 3000; ++i) longPolish += "\xC5\x82";  // ł
    // "a=b=c" is there because only the first "=" of a line may part key from value. The long
    // lines are 3000 characters each, well over the limit.
    MessageDocument doc{"  Re: \"quoted\"  ",
                        {"  padded  ", "\"quoted\"", "'single'", "'mixed\"", longLine, "a=b=c",
                         "\xC3\xA9t\xC3\xA9", longPolish},
                        {"/z/b.txt", "/a/B.txt"}};
    writeMessageFile(dir.file("m.qcm"), doc);
    const MessageDocument back = readMessageFile(dir.file("m.qcm"));
    // Blanks at the ends and enclosing quotes survive: the writer quotes such values.
    EXPECT_EQ(back.subject, doc.subject);
    // The limit counts characters: 2047 of them, however many bytes each takes.
    EXPECT_EQ(back.body, (Lines{"  padded  ", "\"quoted\"", "'single'", "'mixed\"", std::string(2047, 'x'),
                                "a=b=c", "\xC3\xA9t\xC3\xA9", longPolish.substr(0, 2 * 2047)}));
    // The attachments come back in the order given, not sorted: /z/b.txt stays before /a/B.txt.
    EXPECT_EQ(back.attachments, doc.attachments);
}

// The stored name may be in another encoding than the name on disk. In the first case the byte
// 0xE4 must become the UTF-8 ä to meet the file; in the second only the raw byte 0xE9 meets it, as
// the name on disk holds that very byte.
TEST(MessageFile, AnAttachmentFindsItsFileByTheNameOrTheBytesStored) {
    test::TempDir dir;
    struct Case {
        const char* what;
        std::string onDisk;  // the file's name as the file system holds it
        std::string stored;  // its name's bytes in the message file
        std::string subject;
    };
    // The final e is written as \x65 because a hex escape runs on over every hex digit after it: a
    // plain e behind \xDF or \x9F would be taken into the escape.
    const Case cases[] = {
        {"a Windows-1252 file naming a UTF-8 name", "M\xC3\xA4rz.txt", "M\xE4rz.txt", "Gr\xFC\xDF\x65"},
        {"a Windows-1252 file naming a Windows-1252 name", "Juni\xE9.txt", "Juni\xE9.txt", "Gr\xFC\xDF\x65"},
        {"UTF-8 names beside Windows-1252 text", "K\xC3\xB6ln.txt", "K\xC3\xB6ln.txt", "Gr\xFC\xDF\x65"},
        {"a UTF-8 file", "\xE6\x97\xA5.txt", "\xE6\x97\xA5.txt", "Gr\xC3\xBC\xC3\x9F\x65"},
    };
    for (const Case& c : cases) {
        dir.write(c.onDisk, "x");
        dir.write("m.qcm", "[Message]\r\nSubject=" + c.subject +
                               "\r\nBody=0\r\nAttachments=2\r\n[Attachments]\r\n0=" + dir.file(c.stored) +
                               "\r\n1=/missing/x\r\n");
        const MessageDocument doc = readMessageFile(dir.file("m.qcm"));
        EXPECT_EQ(doc.subject, "Gr\xC3\xBC\xC3\x9F\x65") << c.what;
        // The entries are indexed below, so a wrong count has to end the test here.
        ASSERT_EQ(doc.attachments.size(), 2u);
        EXPECT_EQ(doc.attachments[0], dir.file(c.onDisk)) << c.what;
        EXPECT_TRUE(fileExists(doc.attachments[0])) << c.what;
        EXPECT_EQ(doc.attachments[1], "/missing/x") << "a missing file keeps its name as read";
    }
}

TEST(MessageFile, AFileNameThatIsNotUtf8KeepsTheFileUtf8AndIsFoundAgain) {
    test::TempDir dir;
    const std::string oldName = dir.file("Juni\xE9.txt");  // a name on disk in Windows-1252 bytes
    dir.write("Juni\xE9.txt", "x");
    // The subject and body are beyond Windows-1252 while the attachment's name is not UTF-8.
    // Written raw, the byte 0xE9 would make the whole file invalid UTF-8, and the other text would
    // be read back garbled.
    writeMessageFile(dir.file("m.qcm"), {"\xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F", {"\xE6\x97\xA5"}, {oldName}});
    EXPECT_TRUE(isValidUtf8(dir.read("m.qcm")));
    const MessageDocument back = readMessageFile(dir.file("m.qcm"));
    EXPECT_EQ(back.subject, "\xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F");
    EXPECT_EQ(back.body, Lines{"\xE6\x97\xA5"});
    // The name must return byte for byte, or the file on disk would no longer be found by it.
    EXPECT_EQ(back.attachments, Lines{oldName});
}

TEST(MessageFile, LineBreaksInsideAValueBecomeBlanks) {
    test::TempDir dir;
    writeMessageFile(dir.file("m.qcm"), {"one\r\n[Body]\r\n0=injected", {"x"}, {"/a\nb"}});
    const MessageDocument back = readMessageFile(dir.file("m.qcm"));
    EXPECT_EQ(back.subject, "one  [Body]  0=injected");
    EXPECT_EQ(back.body, Lines{"x"});
    EXPECT_EQ(back.attachments, Lines{"/a b"});
}

struct ReadCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // A std::string and not a C string, because one case holds a NUL byte in the middle of its
    // text.
    std::string file;
    Lines body;
    Lines attachments;
};

class MessageFileReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(MessageFileReading, FollowsTheCountsAndTheKeys) {
    test::TempDir dir;
    dir.write("m.qcm", GetParam().file);
    const MessageDocument doc = readMessageFile(dir.file("m.qcm"));
    EXPECT_EQ(doc.body, GetParam().body);
    EXPECT_EQ(doc.attachments, GetParam().attachments);
}

// The count decides how many entries there are, and each is looked up by its plain decimal number:
// with Body=2 the keys 00 and 01 are not 0 and 1, so the result is an empty line and "real".
// Counts may be hexadecimal, as 0x2 or $1, but "2x" is no number and reads as none. The NUL is
// added as a separate character, since inside the literal it would end the text early.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageFileReading,
    ::testing::Values(
        ReadCase{
            "CountAboveStoredLinesGivesEmptyLines", "[Message]\nBody=3\n[Body]\n0=x\n", {"x", "", ""}, {}},
        ReadCase{"SmallerCountReadsOnlyThatMany", "[Message]\nBody=1\n[Body]\n0=x\n1=y\n2=z\n", {"x"}, {}},
        ReadCase{"NegativeCountReadsNothing", "[Message]\nBody=-5\nAttachments=-1\n[Body]\n0=x\n", {}, {}},
        ReadCase{"JunkCountReadsNothing", "[Message]\nBody=lots\nAttachments=2x\n[Body]\n0=x\n", {}, {}},
        ReadCase{"HexadecimalCount",
                 "[Message]\nBody=0x2\nAttachments=$1\n[Body]\n0=a\n1=b\n[Attachments]\n0=/f\n",
                 {"a", "b"},
                 {"/f"}},
        ReadCase{"KeysOutOfOrder", "[Message]\nBody=3\n[Body]\n2=c\n0=a\n1=b\n", {"a", "b", "c"}, {}},
        ReadCase{
            "FirstOfTwoEqualKeysCounts", "[Message]\nBody=1\n[Body]\n0=first\n 0 =second\n", {"first"}, {}},
        ReadCase{"NamesWithoutRegardToCase",
                 "[MESSAGE]\nbody=1\nATTACHMENTS=1\n[body]\n0=a\n[attachments]\n0=/f\n",
                 {"a"},
                 {"/f"}},
        ReadCase{
            "LeadingZerosAreOtherKeys", "[Message]\nBody=2\n[Body]\n00=a\n01=b\n1=real\n", {"", "real"}, {}},
        ReadCase{"NulByteEndsTheFile",
                 std::string("[Message]\nBody=2\n[Body]\n0=a\n") + '\0' + "1=b\n",
                 {"a", ""},
                 {}},
        ReadCase{"MissingSections", "[Message]\nBody=2\nAttachments=1\n", {"", ""}, {""}},
        ReadCase{"EmptyFile", "", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Reading a missing file is no error, whereas writing to a path that cannot be written throws.
TEST(MessageFile, MissingFileReadsAsEmptyMessage) {
    test::TempDir dir;
    const MessageDocument doc = readMessageFile(dir.file("none.qcm"));
    EXPECT_EQ(doc.subject, "");
    EXPECT_TRUE(doc.body.empty());
    EXPECT_TRUE(doc.attachments.empty());
}

// A message holds at most 100000 lines and 100000 attachments, whatever
// count its file names.
TEST(MessageFile, HugeCountIsCut) {
    test::TempDir dir;
    // The first two counts still fit a signed 32-bit integer, 2147483647 being its largest value.
    // The last two lie on either side of the limit: 100001 is cut and 99999 is kept whole.
    const std::pair<const char*, std::size_t> cases[] = {
        {"2000000000", 100000}, {"2147483647", 100000}, {"100001", 100000}, {"99999", 99999}};
    for (auto [count, kept] : cases) {
        // Only key 5 is stored, which shows that a cut count still reads the lines that exist; the
        // others are empty.
        dir.write("m.qcm",
                  std::string("[Message]\nBody=") + count + "\nAttachments=" + count + "\n[Body]\n5=x\n");
        const MessageDocument doc = readMessageFile(dir.file("m.qcm"));
        ASSERT_EQ(doc.body.size(), kept) << count;
        EXPECT_EQ(doc.body[5], "x") << count;
        EXPECT_EQ(doc.attachments.size(), kept) << count;
    }
}

TEST(MessageFile, UnwritableTargetFailsWithTheFileName) {
    test::TempDir dir;
    // The folder "missing" does not exist and the writer does not create it, so opening the target
    // fails.
    const std::string path = dir.file("missing/m.qcm");
    try {
        writeMessageFile(path, {"s", {"x"}, {}});
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
}

// Writing many keys of a section at once must leave the file as writing them
// one by one does.
TEST(IniFileBatch, WritesAsOneKeyAtATime) {
    // Key 0 comes twice, so the batch has to end as two writes in a row would, with "again". "Key"
    // meets "KEY" in one of the texts, which tries the comparison without regard to case.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"0", "a"}, {"Key", "b"}, {"1", "c"}, {"0", "again"}, {"new", "d"}};
    // The texts cover a file without the section, an empty section, one in the middle with a
    // doubled key, a comment and blank lines at its end, and one that ends the file.
    const std::string files[] = {
        "",
        "[Body]\r\n",
        "[Other]\r\nx=1\r\n",
        "[body]\r\nKEY=old\r\n; note\r\n1=old\r\n1=second\r\n\r\n\r\n[Next]\r\ny=2\r\n",
        "top\r\n[Body]\r\n\r\n",
    };
    for (const std::string& text : files) {
        test::TempDir dir;
        dir.write("a.ini", text);
        // Both start from the same text and are compared through text(), so a difference can only
        // come from the way of writing.
        IniFile batch(dir.file("a.ini")), single(dir.file("a.ini"));
        batch.writeStrings("Body", values);
        for (const auto& [k, v] : values) single.writeString("Body", k, v);
        EXPECT_EQ(batch.text(), single.text()) << text;
        const auto read = batch.sectionValues("Body");
        EXPECT_EQ(read.size(), batch.sectionKeys("Body").size()) << text;
        // A section can hold a key twice, and readString gives the first. Only the first value
        // seen for each key is therefore compared; a later one may rightly differ.
        std::set<std::string> seen;
        for (const auto& [k, v] : read)
            if (seen.insert(k).second) {
                EXPECT_EQ(v, batch.readString("Body", k, "")) << text << k;
            }
    }
}

}  // namespace
}  // namespace qc::message
