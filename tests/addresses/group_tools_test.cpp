// Duplicates, exclusion, the searches and the import, through the page.
#include <sys/stat.h>

#include "addresses/page_fixture.h"
#include "common/file_error.h"

namespace qc::addresses::test {
namespace {

TEST_F(PageTest, DuplicatesAskWithBothEntriesAndYesNoCancelDecideWhichGoes) {
    // The mail parts differ only in case, so the two have the same key although their texts
    // differ.
    const List pair = {"NAME <mail@x.org>", "OTHER <MAIL@X.ORG>"};
    const struct {
        Button answer;
        List left;
        bool changed;
    } cases[] = {
        {Button::Yes, {"OTHER <MAIL@X.ORG>"}, true},
        {Button::No, {"NAME <mail@x.org>"}, true},
        {Button::Cancel, pair, false},
    };
    for (const auto& c : cases) {
        gList().setEntries(pair);
        // Forgets the messages and the changed flag of the round before; the checks below count on
        // a fresh start.
        settle();
        prompts.buttons = {c.answer};
        click("gClones");
        ASSERT_EQ(prompts.messages().size(), 1u);
        const auto q = prompts.messages()[0];
        EXPECT_EQ(q.title, "Duplicates found");
        EXPECT_EQ(
            q.text,
            "Two duplicate adresses were found with different names.\n\nYes to delete: NAME <mail@x.org>\n"
            " No to delete: OTHER <MAIL@X.ORG>");
        EXPECT_EQ(q.icon, Icon::Question);
        EXPECT_EQ(q.buttons, Button::Yes | Button::No | Button::Cancel);
        // The progress window is up while the question is asked. It has to be gone afterwards,
        // after Cancel as well.
        EXPECT_EQ(prompts.progressShown, (std::vector<bool>{true}));
        EXPECT_EQ(gList().entries(), c.left);
        EXPECT_EQ(state.changed(Document::Group), c.changed);
        EXPECT_FALSE(progress.isVisible());
    }
}

TEST_F(PageTest, DuplicatesTakeByteEqualEntriesWithoutAQuestionAndFindPairsAcrossAYes) {
    // The Yes on the outer pair brings the b1 entries up against the entries after them.
    gList().setEntries({"a <m@x>", "b1 <n@x>", "b1 <n@x>", "b2 <n@x>", "c <M@X>", "d <d@x>"});
    select(gList(), {5});
    prompts.buttons = {Button::Yes, Button::No};
    click("gClones");
    std::vector<std::string> texts;
    // Keeps the part from "Yes" on, which names the two entries; the sentence before it is the
    // same each time.
    for (const auto& a : prompts.messages()) texts.push_back(a.text.substr(a.text.find("Yes")));
    EXPECT_EQ(texts, (std::vector<std::string>{"Yes to delete: a <m@x>\n No to delete: c <M@X>",
                                               "Yes to delete: b1 <n@x>\n No to delete: b2 <n@x>"}));
    EXPECT_EQ(gList().entries(), (List{"b1 <n@x>", "c <M@X>", "d <d@x>"}));
    // Three entries above "d" are gone, so its row went from 5 to 2.
    EXPECT_EQ(gList().selectedRows(), (std::vector<std::size_t>{2}));  // d stays selected
    EXPECT_TRUE(state.changed(Document::Group));
}

TEST_F(PageTest, DuplicatesOnOneEntryShowNothingAndCancelledPairsAreAskedAgainNextTime) {
    gList().setEntries({"a@x"});
    click("gClones");
    // A single entry cannot have a duplicate, so neither the progress window nor an update is
    // needed.
    EXPECT_TRUE(prompts.progressShown.empty());
    EXPECT_EQ(state.updates, 0);

    gList().setEntries({"A <a@x>", "B <a@x>"});
    // No answer is queued, which counts as Cancel. The pair stays and is not remembered, so the
    // second click asks again.
    click("gClones");
    click("gClones");
    EXPECT_EQ(prompts.messages().size(), 2u);
    EXPECT_EQ(gList().count(), 2);
    EXPECT_FALSE(state.changed(Document::Group));
}

// On a long list the bar moves on as the search goes: at a pair near the top
// it has a little way behind it, at one near the end nearly all of it.
TEST_F(PageTest, DuplicatesMoveTheBarOnAsTheSearchGoes) {
    List group = people(2000);
    for (int twin : {100, 1000, 1900})
        group.push_back("Person " + std::to_string(100000 + twin).substr(1) + " Twin <P" +
                        std::to_string(twin) + "@example.org>");
    gList().setEntries(group);
    prompts.buttons = {Button::Cancel, Button::Cancel, Button::Cancel};
    click("gClones");
    ASSERT_EQ(prompts.messages().size(), 3u);
    // One reading of the bar for each question, in the order they were asked.
    ASSERT_EQ(prompts.barAt.size(), 3u);
    EXPECT_GT(prompts.barAt[0], 0);
    EXPECT_LT(prompts.barAt[0], 200);
    EXPECT_GT(prompts.barAt[1], prompts.barAt[0]);
    EXPECT_GT(prompts.barAt[2], 950);
    EXPECT_FALSE(progress.isVisible());
}

TEST_F(PageTest, ExclusionRemovesOneGroupEntryPerExcludedAddressWhileTheProgressWindowIsUp) {
    gList().setEntries({"Ann <ann@x>", "Ann Again <ANN@x>", "Bob <bob@x>", "Cy <cy@x>"});
    // "ann@x" takes out the first of the two Anns only, "Zed <cy@X>" takes out Cy by the address
    // alone, and "nobody@x" finds nothing.
    dir.write("out.qcg", "ann@x\r\nZed <cy@X>\r\nnobody@x\r\n");
    prompts.files = {dir.file("out.qcg")};
    click("gExcludeList");
    EXPECT_EQ(prompts.asked.back().text, "Quillcast.qcg");
    EXPECT_EQ(prompts.asked.back().filter, "Groups|*.qcg|All files|*.*");
    EXPECT_EQ(prompts.progressShown, (std::vector<bool>{true}));
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(gList().entries(), (List{"Ann Again <ANN@x>", "Bob <bob@x>"}));
    EXPECT_TRUE(state.changed(Document::Group));

    settle();
    click("gExcludeList");  // cancelled: the window goes, nothing changes
    // The window was already up while the file dialog was open, so a cancelled dialog has to take
    // it down again.
    EXPECT_EQ(prompts.progressShown, (std::vector<bool>{true}));
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(gList().count(), 2);
    EXPECT_FALSE(state.changed(Document::Group));

    prompts.files = {dir.file("missing.qcg")};
    EXPECT_THROW(page.gExcludeListClick(), FileError);
    // It must go on the way out through an exception as well, or it would stay on the screen after
    // the error.
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(gList().count(), 2);
    EXPECT_FALSE(state.changed(Document::Group));
}

TEST_F(PageTest, FindScrollsTheFirstMatchToTheTopWithoutSelectingIt) {
    List group = people(300);
    // Sorts right behind "Person 00150" in row 150 and so stands in row 151. Enough rows follow
    // for it to be scrolled right to the top.
    group.push_back("Person 00150 Other <MAIL@x.org>");
    gList().setEntries(group);
    select(gList(), {3});
    // The row under a point just inside the upper left corner of the view.
    const auto topRow = [&] { return gList().indexAt(QPoint(2, 2)).row(); };

    // Neither the name nor the case matters to the address search.
    gName().setText("NAME <mail@X.ORG>");
    control<QAction>("gnpFindEmail")->trigger();
    EXPECT_EQ(topRow(), 151);
    // Without its first letter, so the text has to be found inside an entry and not just at its
    // start.
    gName().setText("erson 00120");
    control<QAction>("gnpFindText")->trigger();
    EXPECT_EQ(gList().entry(topRow()), "Person 00120 <p120@example.org>");
    EXPECT_EQ(gList().selectedRows(), (std::vector<std::size_t>{3}));
    EXPECT_TRUE(prompts.asked.empty());

    // Both searches miss in the full list, and the text search misses once more in the empty one:
    // three messages in all.
    gName().setText("nobody@x.org");
    control<QAction>("gnpFindEmail")->trigger();
    control<QAction>("gnpFindText")->trigger();
    gList().clearEntries();
    gName().setText("a");
    control<QAction>("gnpFindText")->trigger();
    std::vector<std::string> texts;
    for (const auto& a : prompts.messages()) {
        EXPECT_EQ(a.title, "Not found");
        EXPECT_EQ(a.icon, Icon::Information);
        EXPECT_EQ(a.buttons, static_cast<int>(Button::Ok));
        texts.push_back(a.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Could not find the E-Mail address in the list",
                                               "Could not find the text in the list",
                                               "Could not find the text in the list"}));
}

TEST_F(PageTest, FindAndImportWorkInEveryScript) {
    // The numbers place these among the 300 people, with enough rows below for each to reach the
    // top of the view.
    const List scripts = {
        "Person 00150 \xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82w <\xC5\x82@x.pl>",  // Łukasz Żółw <ł@x.pl>
        "Person 00160 \xCE\xA9mega \xCE\x91\xCE\xBB\xCF\x86\xCE\xB1 <omega@x.gr>",  // Ωmega Αλφα
        "Person 00170 \xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F <zh@x.ru>"};                 // Женя
    List group = people(300);
    group.insert(group.end(), scripts.begin(), scripts.end());
    gList().setEntries(group);
    const auto topRow = [&] { return gList().indexAt(QPoint(2, 2)).row(); };
    // The search texts mix capital and small letters differently from the entries, so a match
    // needs case folding beyond ASCII. The last field is an index into scripts, not a row of the
    // list.
    const struct {
        const char* text;
        const char* command;
        std::size_t entry;
    } finds[] = {
        {"\xCE\xB1\xCE\xBB\xCF\x86\xCE\x91", "gnpFindText", 1},  // αλφΑ
        {"\xD0\xB6\xD0\x95\xD0\x9D", "gnpFindText", 2},          // жЕН
        {"\xC5\xBC\xC3\x93\xC5\x81", "gnpFindText", 0},          // żÓŁ
        {"X <\xC5\x81@X.PL>", "gnpFindEmail", 0},
    };
    for (const auto& f : finds) {
        gName().setText(QString::fromUtf8(f.text));
        control<QAction>(f.command)->trigger();
        EXPECT_TRUE(prompts.asked.empty()) << f.text;
        EXPECT_EQ(gList().entry(topRow()), scripts[f.entry]) << f.text;
    }

    // Saved mail is read by the same rule as every file: UTF-8, else Windows-1252.
    gList().clearEntries();
    dir.write("utf8.eml", "From: \xE5\xB1\xB1\xE7\x94\xB0 <y@x.jp>\r\nSubject: \xF0\x9F\x8E\x89\r\n");
    // The bytes EB and FC are not valid UTF-8 here, so the file is read as Windows-1252 and gives
    // U+00EB and U+00FC.
    dir.write("old.eml", "From: Zo\xEB M\xFCller <z@x.de>\r\n");
    prompts.fileLists = {{dir.file("utf8.eml"), dir.file("old.eml")}};
    click("gImport");
    EXPECT_EQ(gList().entries(),
              (List{"Zo\xC3\xAB M\xC3\xBCller <z@x.de>", "\xE5\xB1\xB1\xE7\x94\xB0 <y@x.jp>"}));
}

TEST_F(PageTest, ImportAddsTheRestOfEveryFromLineOfEachChosenFile) {
    // "From:" counts at the start of a line in any case, and below the headers too, so "from:
    // body@x " gives "body@x" without its blanks. The quoted line starts with ">" and is passed
    // over.
    dir.write("one.eml", "From: NAME <MAIL@x>\r\nSubject: hi\r\n\r\n>From: quoted\r\nfrom:  body@x \r\n");
    // No blank is needed after the colon, and the other header is not taken.
    dir.write("two.eml", "FROM:MAIL@y\nReply-To: r@x\n");
    dir.write("none.eml", "Subject: nothing\r\n");
    prompts.fileLists = {{dir.file("one.eml"), dir.file("two.eml"), dir.file("none.eml")}};
    click("gImport");
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, "openMany");
    EXPECT_EQ(prompts.asked[0].text, "");
    EXPECT_EQ(prompts.asked[0].filter, "Internet Explorer 3 .EML|*.eml|All files|*.*");
    // The order ignores case; by plain bytes "MAIL@y" and "NAME" would come before "body@x".
    EXPECT_EQ(gList().entries(), (List{"body@x", "MAIL@y", "NAME <MAIL@x>"}));
    EXPECT_TRUE(state.changed(Document::Group));

    settle();
    click("gImport");  // no file chosen
    EXPECT_EQ(gList().count(), 3);
    EXPECT_FALSE(state.changed(Document::Group));
}

TEST_F(PageTest, ImportCountsOneEntryPerFileAndKeepsTheListWithinTheCapacity) {
    gList().setEntries(people(kListCapacity - 7));
    dir.write("many.eml", "From: a@x\r\nFrom: b@x\r\nFrom: c@x\r\n");
    // One list of files for each dialog. With room for seven, eight files are refused before any
    // entry is added, since each file counts as one.
    prompts.fileLists = {List(8, dir.file("many.eml")), List(3, dir.file("many.eml"))};
    click("gImport");
    EXPECT_EQ(gList().count(), kListCapacity - 7);
    EXPECT_EQ(state.limitMessages, 1);
    EXPECT_FALSE(state.changed(Document::Group));

    click("gImport");  // three files are let in; their nine entries stop at the capacity
    // Seven of the nine entries fit; the rest bring up the second message.
    EXPECT_EQ(gList().count(), kListCapacity);
    EXPECT_EQ(state.limitMessages, 2);
    EXPECT_TRUE(state.changed(Document::Group));

    settle();
    click("gImport");  // full: no dialog
    EXPECT_EQ(state.limitMessages, 1);
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(PageTest, ImportOfAnUnreadableFileKeepsWhatEarlierFilesGave) {
    dir.write("good.eml", "From: good@x\r\n");
    // The missing file stands between two good ones: what the first gave stays, and the third is
    // not reached, or "good@x" would be in the list twice.
    prompts.fileLists = {{dir.file("good.eml"), dir.file("gone.eml"), dir.file("good.eml")}};
    try {
        page.gImportClick();
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + dir.file("gone.eml"));
    }
    EXPECT_EQ(gList().entries(), (List{"good@x"}));
    // The entry added before the error still has to be saved, so the flag is set although the
    // command failed.
    EXPECT_TRUE(state.changed(Document::Group));
}

}  // namespace
}  // namespace qc::addresses::test
