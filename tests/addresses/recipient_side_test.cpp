// The recipient list's commands driven through the page's controls.
#include <QListView>

#include "addresses/page_fixture.h"
#include "common/file_error.h"

namespace qc::addresses::test {
namespace {

TEST_F(PageTest, AddSelectedPassesCaseVariantsByUnlessDuplicatesAreAllowed) {
    gList().setEntries({"Ann <a@x>", "ANN <A@X>", "Bob <a@x>", "Cy <c@x>"});
    // Equal without regard to case to rows 0 and 1 of the group list, so both are passed by. Rows
    // that are added lose their selection and rows passed by keep it, which lets the next click
    // try them again.
    rList().setEntries({"ann <a@x>"});
    select(gList(), {0, 1, 2});
    click("rAdd");
    // Both variants of Ann stay selected; Bob names the same mail but is another entry.
    EXPECT_EQ(rList().entries(), (List{"ann <a@x>", "Bob <a@x>"}));
    EXPECT_EQ(gList().selectedRows(), (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(state.changed(Document::Recipients));

    // The same two rows now go in behind their equal "ann <a@x>", in group order.
    settings.values[setting::Send::Duplicates] = "1";
    click("rAdd");
    click("rAdd");  // nothing is selected any more: nothing added, still a change
    EXPECT_EQ(rList().entries(), (List{"ann <a@x>", "Ann <a@x>", "ANN <A@X>", "Bob <a@x>"}));
    EXPECT_TRUE(gList().selectedRows().empty());

    // Clears the change flag and the refresh count, so that both checks below speak for the click
    // with an empty selection alone.
    settle();
    click("rAdd");
    EXPECT_EQ(rList().count(), 4);
    EXPECT_TRUE(state.changed(Document::Recipients));
    EXPECT_EQ(state.updates, 1);
}

TEST_F(PageTest, AddSelectedStopsAtTheCapacityLeavingTheRestSelected) {
    // One place is free, so only the first of the three selected rows fits. "a@x" sorts before
    // every "Person ...", which puts it at row 0.
    rList().setEntries(people(kListCapacity - 1));
    gList().setEntries({"a@x", "b@x", "c@x"});
    select(gList(), {0, 1, 2});
    click("rAdd");
    EXPECT_EQ(rList().count(), kListCapacity);
    EXPECT_EQ(rList().entry(0), "a@x");
    EXPECT_EQ(gList().selectedRows(), (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(state.limitMessages, 1);
    EXPECT_TRUE(state.changed(Document::Recipients));
}

TEST_F(PageTest, InsertEnterAndDoubleClickInTheGroupListAddTheSelection) {
    gList().setEntries({"a@x", "b@x", "c@x"});
    gList().setFocus();
    select(gList(), {0});
    QTest::keyClick(&gList(), Qt::Key_Insert);
    select(gList(), {1});
    QTest::keyClick(&gList(), Qt::Key_Return);
    // Item views take mouse events on their viewport, and visualRect gives coordinates within it.
    // Row 2 isn't selected beforehand; the double click has to pick it itself.
    const QRect third = gList().visualRect(gList().model()->index(2, 0));
    QTest::mouseDClick(gList().viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(rList().entries(), (List{"a@x", "b@x", "c@x"}));
}

TEST_F(PageTest, AddAllAddsEveryNewEntryOnceAndAlwaysCountsAsAChange) {
    gList().setEntries({"ann <a@x>", "Ann <a@x>", "Bob <b@x>"});
    select(gList(), {1});
    click("rCopyAll");
    // "Ann" is left out although the recipient list began empty: entries added earlier in the same
    // run count as present.
    EXPECT_EQ(rList().entries(), (List{"ann <a@x>", "Bob <b@x>"}));
    EXPECT_EQ(gList().selectedRows(), (std::vector<std::size_t>{1}));  // the selection plays no part
    EXPECT_TRUE(state.changed(Document::Recipients));
    EXPECT_FALSE(progress.isVisible());

    settle();
    click("rCopyAll");  // everything is there already
    EXPECT_EQ(rList().count(), 2);
    EXPECT_TRUE(state.changed(Document::Recipients));

    settings.values[setting::Send::Duplicates] = "1";
    click("rCopyAll");
    // Each added entry goes behind its equals: the old "ann" stays first, followed by the new
    // "ann" and "Ann", and likewise for Bob.
    EXPECT_EQ(rList().entries(), (List{"ann <a@x>", "ann <a@x>", "Ann <a@x>", "Bob <b@x>", "Bob <b@x>"}));
}

TEST_F(PageTest, AddAllRefusesAFullGroupListAndStopsAtAFullRecipientList) {
    // A group list that is itself at capacity is turned down as a whole, even with no recipients
    // yet. The command still reports the limit once and counts as a change.
    gList().setEntries(people(kListCapacity));
    click("rCopyAll");
    EXPECT_EQ(rList().count(), 0);
    EXPECT_EQ(state.limitMessages, 1);
    EXPECT_TRUE(state.changed(Document::Recipients));

    settle();
    // Seven places are free for ten entries, so numbers 0 to 6 go in. They sort before "Person
    // 100000" because '0' comes before '1', hence the boundary between rows 6 and 7.
    rList().setEntries(people(kListCapacity - 7, 100000));
    gList().setEntries(people(10));
    click("rCopyAll");
    EXPECT_EQ(rList().count(), kListCapacity);
    EXPECT_EQ(rList().entry(6), "Person 00006 <p6@example.org>");
    EXPECT_EQ(rList().entry(7), "Person 100000 <p100000@example.org>");
    EXPECT_EQ(state.limitMessages, 1);
}

TEST_F(PageTest, DeleteRemovesTheSelectedRecipientsByButtonKeyAndDoubleClick) {
    rList().setEntries({"a", "b", "c", "d"});
    select(rList(), {0, 3});
    click("rDelete");
    EXPECT_EQ(rList().entries(), (List{"b", "c"}));
    EXPECT_TRUE(state.changed(Document::Recipients));

    rList().setFocus();
    select(rList(), {0});
    // The key works on the selection just as the button does: row 0 is "b" by now, so "c" remains.
    QTest::keyClick(&rList(), Qt::Key_Delete);
    EXPECT_EQ(rList().entries(), (List{"c"}));

    rList().setEntries({"a", "b", "c"});
    select(rList(), {0});
    const QRect second = rList().visualRect(rList().model()->index(1, 0));
    QTest::mouseDClick(rList().viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(rList().entries(), (List{"a", "c"}));  // the click selected the entry alone
}

TEST_F(PageTest, ClearEmptiesWithoutTouchingTheFlag) {
    rList().setEntries({"a"});
    click("rClear");
    EXPECT_EQ(rList().count(), 0);
    EXPECT_FALSE(state.changed(Document::Recipients));
    // There is no settle() in this test, so building the page, filling the list and the click
    // together may count just one refresh.
    EXPECT_EQ(state.updates, 1);
}

TEST_F(PageTest, RecipientFilesOpenWithEveryEntryAndSaveWithTheirExtension) {
    // The file is unsorted and holds a case variant. Opening sorts the entries but drops none, and
    // "b@x" stays ahead of "B@X" as in the file.
    dir.write("list.qcr", "b@x\r\nB@X\r\na@x\r\n");
    prompts.files = {dir.file("list.qcr")};
    click("rOpen");
    EXPECT_EQ(prompts.asked.back().text, "Quillcast.qcr");
    EXPECT_EQ(prompts.asked.back().filter, "Recipients|*.qcr|All files|*.*");
    EXPECT_EQ(rList().entries(), (List{"a@x", "b@x", "B@X"}));
    EXPECT_TRUE(state.changed(Document::Recipients));

    settle();
    click("rOpen");  // cancelled
    EXPECT_EQ(rList().count(), 3);
    EXPECT_FALSE(state.changed(Document::Recipients));
    prompts.files = {dir.file("absent.qcr")};
    // Called directly instead of through click(), since Qt doesn't support exceptions passing
    // through its signal delivery. A failed open must leave the list and the change flag as they
    // were.
    EXPECT_THROW(page.rOpenClick(), FileError);
    EXPECT_EQ(rList().count(), 3);
    EXPECT_FALSE(state.changed(Document::Recipients));

    // Set by hand so that the check after saving shows the flag being cleared, not merely never
    // set.
    state.markChanged(Document::Recipients);
    // The name has no extension; the page adds ".qcr", as the read below shows.
    prompts.files = {dir.file("saved")};
    click("rSave");
    EXPECT_EQ(prompts.asked.back().kind, "save");
    EXPECT_EQ(dir.read("saved.qcr"), "a@x\r\nb@x\r\nB@X\r\n");
    EXPECT_FALSE(state.changed(Document::Recipients));

    // One entry more than the list can hold. The list ends up empty, keeping neither the three
    // earlier entries nor the part of the file that would have fitted.
    dir.write("over.qcr", fileText(people(kListCapacity + 1)));
    prompts.files = {dir.file("over.qcr")};
    click("rOpen");
    EXPECT_EQ(rList().count(), 0);
    EXPECT_EQ(state.limitMessages, 1);
}

TEST_F(PageTest, TheSendJobTakesSentEntriesOffWithoutAChange) {
    rList().setEntries({"a@x", "b@x"});
    // The view works on the same list that the page shows, so removing through it is visible in
    // rList() at once. Unlike rDelete, it leaves the change flag alone.
    RecipientListView& view = page.recipientListView();
    EXPECT_EQ(view.count(), 2);
    EXPECT_EQ(view.entry(0), "a@x");
    view.remove(0);
    view.repaint();
    EXPECT_EQ(rList().entries(), (List{"b@x"}));
    EXPECT_FALSE(state.changed(Document::Recipients));
}

}  // namespace
}  // namespace qc::addresses::test
