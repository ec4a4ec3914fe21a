// The "Merge data" line of the Message page and Data.File in the message file.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QPushButton>
#include <filesystem>

#include "common/file_error.h"
#include "message/message_file.h"
#include "page_fixture.h"

namespace qc::message::test {
namespace {

// Each test starts with the temporary folder as working directory and members.csv in it. Ann's
// address stands there twice, differing only in letter case, so the summary must report 3 rows and
// 1 address twice.
class DataLineTest : public PageTest {
protected:
    DataLineTest() {
        dir.enter();
        dir.write("members.csv", "Name;Email\r\nAnn;a@x.y\r\nAnn again;A@x.y\r\nBob;b@x.y\r\n");
    }
    // Every look at the line also compares it with its accessible name, so the tests check the
    // spoken text after each change they look at.
    std::string line() {
        auto* label = page.findChild<QLabel*>("mDataFile");
        // What a screen reader says of the line is what the line shows.
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(label);
        EXPECT_EQ(spoken->text(QAccessible::Name), "Merge data: " + label->text());
        return label->text().toStdString();
    }
    // The name must be that of an existing button, as the result of the search is dereferenced
    // unchecked.
    QPushButton& button(const char* name) { return *page.findChild<QPushButton*>(name); }
};

TEST_F(DataLineTest, ChooseSaveLoadAndLeaveTheDataFile) {
    settle();
    EXPECT_EQ(line(), "(none)");
    EXPECT_FALSE(button("mDataClear").isEnabled());
    // Answers to file prompts are queued before the click that asks for them, for saving as well
    // as for opening.
    prompts.files.push_back(dir.file("members.csv"));
    button("mDataChoose").click();
    // Stops the test here if nothing was asked, because the next lines index the first prompt.
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, "open");
    EXPECT_EQ(prompts.asked[0].filter, "Data files|*.csv;*.txt|All files|*.*");
    EXPECT_EQ(line(), "members.csv: 3 rows, 1 address twice");
    EXPECT_TRUE(button("mDataClear").isEnabled());
    EXPECT_TRUE(state.changed(Document::Message));
    EXPECT_GE(state.updates, 1);
    EXPECT_EQ(page.dataFile()->path, "members.csv") << "inside the working directory: relative";

    prompts.files.push_back(dir.file("m.qcm"));
    page.mSaveClick();
    EXPECT_NE(dir.read("m.qcm").find("[Data]\r\nFile=members.csv\r\n"), std::string::npos)
        << dir.read("m.qcm");

    // The choice is cleared before loading, so that the line seen afterwards can only come from
    // the message file.
    page.mDataClearClick();
    settle();
    page.LoadMessage(dir.file("m.qcm"));
    EXPECT_EQ(line(), "members.csv: 3 rows, 1 address twice");
    ASSERT_TRUE(page.dataFile()->table);
    EXPECT_EQ(page.dataFile()->table->rowFor("Bob <b@x.y>"), 2u);

    button("mDataClear").click();
    EXPECT_EQ(line(), "(none)");
    EXPECT_TRUE(state.changed(Document::Message));
    prompts.files.push_back(dir.file("m.qcm"));
    page.mSaveClick();
    EXPECT_EQ(readMessageFile(dir.file("m.qcm")).dataFile, "");
    // An empty dataFile would also be read from a leftover "File=" line, so the text itself is
    // searched to show that the section is gone.
    EXPECT_EQ(dir.read("m.qcm").find("[Data]"), std::string::npos);
}

// The spreadsheet saved anew after it was chosen: the mails and the preview
// take the new rows, and the line shows them.
TEST_F(DataLineTest, AFileChangedOnDiskIsReadAgain) {
    prompts.files.push_back(dir.file("members.csv"));
    page.mDataChooseClick();
    // Choosing the file marks the message as changed; the check for no change further down relies
    // on settle() having cleared that mark.
    settle();
    dir.write("members.csv", "Name;Email\r\nCarl;c@x.y\r\n");
    // Nothing is chosen again here: asking for the data file after the write is enough to get the
    // new rows.
    const merge::DataFile* data = page.dataFile();
    ASSERT_TRUE(data->table);
    EXPECT_EQ(data->table->rows(), 1u);
    EXPECT_EQ(data->table->rowFor("c@x.y"), 0u);
    EXPECT_EQ(line(), "members.csv: 1 row");
    EXPECT_FALSE(state.changed(Document::Message)) << "the message still names the same file";

    std::filesystem::remove(dir.file("members.csv"));
    EXPECT_FALSE(page.dataFile()->table);
    EXPECT_EQ(line(), "Cannot open file members.csv");
    // With the file gone the list of people fails loudly; an empty list would look like a data
    // file without anybody in it.
    EXPECT_THROW(page.rowEntries(), FileError);
}

TEST_F(DataLineTest, AFileOutsideTheWorkingDirectoryKeepsItsWholePath) {
    qc::test::TempDir other;
    other.write("list.csv", "Email\na@x.y\n");
    prompts.files.push_back(other.file("list.csv"));
    page.mDataChooseClick();
    EXPECT_EQ(page.dataFile()->path, other.file("list.csv"));
    // Only the stored path is whole; the line still shows just the file's name.
    EXPECT_EQ(line(), "list.csv: 1 row");
}

TEST_F(DataLineTest, AFileThatCannotBeReadChangesNothing) {
    prompts.files.push_back(dir.file("members.csv"));
    page.mDataChooseClick();
    settle();
    prompts.files.push_back(dir.file("gone.csv"));
    // The error has to come before the page takes over the new path, so the earlier choice and the
    // unchanged state survive it.
    EXPECT_THROW(page.mDataChooseClick(), FileError);
    EXPECT_EQ(page.dataFile()->path, "members.csv");
    EXPECT_FALSE(state.changed(Document::Message));
}

// Unlike choosing a missing file, loading a message that names one does not throw: the path is
// kept, the table is null and the line tells why.
TEST_F(DataLineTest, LoadingAMessageWhoseDataFileIsGoneNamesIt) {
    dir.write("m.qcm", "[Message]\r\nSubject=s\r\n[Data]\r\nFile=gone.csv\r\n");
    page.LoadMessage(dir.file("m.qcm"));
    EXPECT_EQ(line(), "Cannot open file gone.csv");
    EXPECT_EQ(page.dataFile()->path, "gone.csv");
    EXPECT_FALSE(page.dataFile()->table);
}

}  // namespace
}  // namespace qc::message::test
