/*
 * Checks reading, editing and saving of INI text through IniFile, and number parsing through
 * parseIniInteger. The tests typically write a small file into a temporary folder, load it into an
 * IniFile, then query or edit that object. Edits can be read back from the same object at once,
 * while the file on disk is compared after save().
 */
#include "common/ini_file.h"

#include <gtest/gtest.h>

#include "common/file_error.h"
#include "support/temp_dir.h"

namespace qc {
namespace {

// path's initializer calls dir.file(), so dir must stay declared before it: members are
// initialized in declaration order. GoogleTest builds a new fixture object for each test.
class IniFileTest : public testing::Test {
protected:
    test::TempDir dir;
    std::string path = dir.file("test.ini");
};

TEST_F(IniFileTest, ReadsTrimmedUnquotedValuesWithoutRegardToCase) {
    // A matching pair of double or single quotes is stripped, but the lone opening quote of Half
    // stays part of the value. The first = ends the key, so Eq=a=b reads as a=b.
    dir.write("test.ini",
              "[Mail]\r\nServer = smtp.example.org \r\nFromName=\"Ann Smith\"\r\nQuote='x'\r\n"
              "Eq=a=b\r\nHalf=\"open\r\n[insert]\r\nbarlength=0x1F\r\nHex=$10\r\nNeg=-5\r\nWord=abc\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.readString("mail", "SERVER", "d"), "smtp.example.org");
    EXPECT_EQ(ini.readString("Mail", "FromName", "d"), "Ann Smith");
    EXPECT_EQ(ini.readString("Mail", "Quote", "d"), "x");
    EXPECT_EQ(ini.readString("Mail", "Eq", "d"), "a=b");
    EXPECT_EQ(ini.readString("Mail", "Half", "d"), "\"open");
    EXPECT_EQ(ini.readString("Mail", "Missing", "d"), "d");
    EXPECT_EQ(ini.readString("Nothing", "Server", "d"), "d");
    // 0x1F is 16 + 15 = 31 and $10 is 16, so both hexadecimal prefixes count. abc is no number and
    // gives the caller's default.
    EXPECT_EQ(ini.readInteger("Insert", "BarLength", 20), 31);
    EXPECT_EQ(ini.readInteger("Insert", "Hex", 0), 16);
    EXPECT_EQ(ini.readInteger("Insert", "Neg", 0), -5);
    EXPECT_EQ(ini.readInteger("Insert", "Word", 20), 20);
    EXPECT_EQ(ini.readInteger("Insert", "Missing", 7), 7);
}

TEST_F(IniFileTest, IntegersAndBooleans) {
    struct Case {
        const char* text;
        long value;  // -999: no number
    };
    // One bad character fails the whole text: 12a does not give 12, and 1.5 does not give 1.
    // 99999999999 does not fit 32 bits and is refused even where long could hold it.
    const Case cases[] = {{"12", 12},   {"0X1a", 26},  {"$FF", 255},
                          {"+3", 3},    {"", -999},    {"1.5", -999},
                          {"0x", -999}, {"12a", -999}, {"99999999999", -999}};
    for (const Case& c : cases) {
        long v = -999;
        const bool ok = parseIniInteger(c.text, v);
        // v is looked at only on success, so the value a failed parse leaves in it is not tested.
        EXPECT_EQ(ok ? v : -999, c.value) << c.text;
    }
    dir.write("test.ini", "[S]\nA=1\nB=0\nC=2\nD=-1\nE=yes\n");
    IniFile ini(path);
    EXPECT_TRUE(ini.readBool("S", "A", false));
    EXPECT_FALSE(ini.readBool("S", "B", true));
    EXPECT_TRUE(ini.readBool("S", "C", false));
    EXPECT_TRUE(ini.readBool("S", "D", false));
    EXPECT_TRUE(ini.readBool("S", "E", true));  // no number: the default
    EXPECT_FALSE(ini.readBool("S", "E", false));
}

TEST_F(IniFileTest, ValuesAreCutTo2047Characters) {
    dir.write("test.ini", "[S]\nK=" + std::string(5000, 'v') + "\n");
    EXPECT_EQ(IniFile(path).readString("S", "K", "").size(), 2047u);
    // Characters, not bytes: the 2047th is an emoji of four bytes, kept whole.
    const std::string emoji = "\xF0\x9F\x8E\x89";
    // 2046 letters and one emoji are 2047 characters but 2050 bytes. The second emoji would be
    // character 2048 and is dropped.
    dir.write("test.ini", "[S]\nK=" + std::string(2046, 'v') + emoji + emoji + "\n");
    EXPECT_EQ(IniFile(path).readString("S", "K", ""), std::string(2046, 'v') + emoji);
}

TEST_F(IniFileTest, NamesMatchWithoutRegardToCaseInEveryScript) {
    dir.write("test.ini",
              "[\xC5\x81\xC3\x93\xC4\x8E\xC5\xB9]\n\xCE\xA9MEGA=1\n\xD0\x96\xD0\x95=2\n");  // [ŁÓĎŹ] ΩMEGA ЖЕ
    IniFile ini(path);
    EXPECT_EQ(ini.readString("\xC5\x82\xC3\xB3\xC4\x8F\xC5\xBA", "\xCF\x89mega", ""), "1");  // [łóďź] ωmega
    EXPECT_EQ(ini.readString("\xC5\x82\xC3\xB3\xC4\x8F\xC5\xBA", "\xD0\xB6\xD0\xB5", ""), "2");  // же
    // The write must find ΩMEGA despite the other case; a missed match would leave three entries
    // in the section.
    ini.writeString("\xC5\x82\xC3\xB3\xC4\x8F\xC5\xBA", "\xCF\x89MEGA", "3");
    EXPECT_EQ(ini.sectionValues("\xC5\x81\xC3\x93\xC4\x8E\xC5\xB9").size(), 2u)
        << "the key replaced in place";
}

TEST_F(IniFileTest, WritesInPlaceAppendsToSectionsAndAddsSections) {
    dir.write("test.ini", "; comment\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    IniFile ini(path);
    // The replaced line takes the caller's spelling, so x=1 becomes X=10.
    ini.writeString("a", "X", "10");
    // A new key goes after the section's last key, ahead of the blank line that precedes [B].
    ini.writeString("A", "z", "3");
    ini.writeInteger("C", "n", 5);
    ini.writeBool("B", "flag", true);
    ini.save();
    EXPECT_EQ(dir.read("test.ini"),
              "; comment\r\n[A]\r\nX=10\r\nz=3\r\n\r\n[B]\r\ny=2\r\nflag=1\r\n[C]\r\nn=5\r\n");
}

TEST_F(IniFileTest, EraseSectionRemovesHeaderAndKeys) {
    dir.write("test.ini", "[Message]\nSubject=Hi\n[Body]\nLine0=a\nLine1=b\n[Attachments]\nFile0=x\n");
    IniFile ini(path);
    // The header goes too, so the later write to Body starts a new section at the end, after
    // [Attachments].
    ini.eraseSection("BODY");
    EXPECT_FALSE(ini.hasKey("Body", "Line0"));
    ini.writeString("Body", "Line0", "new");
    ini.save();
    EXPECT_EQ(dir.read("test.ini"),
              "[Message]\r\nSubject=Hi\r\n[Attachments]\r\nFile0=x\r\n[Body]\r\nLine0=new\r\n");
}

TEST_F(IniFileTest, CreatesAMissingFileAndReportsAnUnwritableOne) {
    IniFile ini(path);
    EXPECT_EQ(ini.readString("S", "K", "def"), "def");
    ini.writeString("S", "K", "v");
    ini.save();
    EXPECT_EQ(dir.read("test.ini"), "[S]\r\nK=v\r\n");

    // The folders do not exist, yet neither the constructor nor writeString fails; the error comes
    // from save().
    IniFile bad(dir.file("missing/folder/x.ini"));
    bad.writeString("S", "K", "v");
    try {
        bad.save();
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + dir.file("missing/folder/x.ini"));
    }
}

TEST_F(IniFileTest, BinaryJunkLoadsWithoutHarm) {
    std::string junk;
    // 37 and 256 share no factor, so the junk runs through all 256 byte values, starting with NUL.
    for (int i = 0; i < 3000; ++i) junk.push_back(static_cast<char>((i * 37) % 256));
    dir.write("test.ini", "[S]\rK=v\r" + junk);
    IniFile ini(path);
    EXPECT_EQ(ini.readString("S", "K", ""), "v");
}

}  // namespace
}  // namespace qc
