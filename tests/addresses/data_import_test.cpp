// "Add adresses from data file": the people of the message's data file join
// the group list by the capacity and duplicate rules of "Add adress list".
#include "common/file_error.h"
#include "page_fixture.h"

namespace qc::addresses::test {
namespace {

// Plays the data file for the page: the flags choose between no file, an unreadable one and one
// that gives entries.
struct FakeRows : DataRowsView {
    bool named = true;
    bool unreadable = false;
    // Counts the reads; mutable because rowEntries is const.
    mutable int asked = 0;
    List entries;
    bool hasDataFile() const override { return named; }
    List rowEntries() const override {
        ++asked;
        if (unreadable) throw FileError::cannotOpen("members.csv");
        return entries;
    }
};

class DataImportTest : public PageTest {
protected:
    DataImportTest() { page.setDataRows(&rows); }
    FakeRows rows;
};

TEST_F(DataImportTest, RowsJoinUpToExactlyTheCapacity) {
    // Room for three: four rows are refused as a whole, and after pop_back three fit exactly.
    gList().setEntries(people(kListCapacity - 3));
    rows.entries = {"Ann Lee <a@x.y>", "Person 00000 <p0@example.org>", "b@x.y", "c@x.y"};
    click("gDataImport");
    EXPECT_EQ(gList().count(), kListCapacity - 3) << "one row too many: none added";
    EXPECT_EQ(state.limitMessages, 1);
    EXPECT_FALSE(state.changed(Document::Group));

    rows.entries.pop_back();
    click("gDataImport");
    ASSERT_EQ(gList().count(), kListCapacity);
    EXPECT_TRUE(state.changed(Document::Group));
    EXPECT_EQ(gList().entry(0), "Ann Lee <a@x.y>");
    EXPECT_EQ(gList().entry(2), "Person 00000 <p0@example.org>") << "an equal entry is added as well";

    settle();
    // The counter belongs to rows, not to state, so it is set back here.
    rows.asked = 0;
    click("gDataImport");
    EXPECT_EQ(state.limitMessages, 1);
    EXPECT_EQ(rows.asked, 0) << "a full list does not read the rows";
}

TEST_F(DataImportTest, WithoutADataFileNothingHappens) {
    rows.named = false;
    // A row is ready, so a command that overlooked the missing file would show in the count.
    rows.entries = {"a@x.y"};
    page.gDataImportClick();
    EXPECT_EQ(gList().count(), 0);
    EXPECT_FALSE(state.changed(Document::Group));
}

TEST_F(DataImportTest, AnUnreadableDataFileEndsTheCommand) {
    gList().setEntries({"a@x.y"});
    rows.unreadable = true;
    // Called directly, since Qt does not support exceptions thrown through its signal and event
    // delivery.
    EXPECT_THROW(page.gDataImportClick(), FileError);
    EXPECT_EQ(gList().count(), 1);
    EXPECT_FALSE(state.changed(Document::Group));
}

}  // namespace
}  // namespace qc::addresses::test
