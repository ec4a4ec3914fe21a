// The do-not-mail list: who is on it, the senders of unsubscribe replies that
// join it, and the Recipients page that shows it, opens it and imports them.
#include "addresses/do_not_mail.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

#include "addresses/unsubscribe_reply.h"
#include "page_fixture.h"

namespace qc::addresses::test {
namespace {

// size() counts addresses and entries() the entries kept: Bob's entry gives one address, the
// second gives two, and the blank one and the repeated bob add nothing, hence 3 and 2.
// holdsEntry() is true only if each address of the entry is on the list.
TEST(DoNotMailList, FindsEveryAddressOfItsEntriesWhateverTheirCaseAndName) {
    const DoNotMailList list(
        {"Bob <BOB@example.org>", "carl@example.org; dora@example.org", "", "bob@example.org"});
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.entries().size(), 2u) << "an entry of addresses already on it adds nothing";
    EXPECT_TRUE(list.holds("bob@EXAMPLE.org"));
    EXPECT_TRUE(list.holdsEntry("Robert [bob@example.org]"));
    EXPECT_TRUE(list.holdsEntry("Dora <dora@example.org>, carl@example.org"));
    EXPECT_FALSE(list.holdsEntry("dora@example.org; eve@example.org")) << "eve is still mailed";
    // An entry without addresses is not held, although "all of its addresses are listed" would be
    // true of none.
    EXPECT_FALSE(list.holdsEntry(""));
}

// A sender is returned only if the decoded subject contains "unsubscribe" in any case and the From
// header holds an address. Folded lines are joined before the search. Headers end at the blank
// line, so a Subject or From in the body does not count.
TEST(UnsubscribeReply, DecodesTheSubjectAndNamesTheSender) {
    const struct {
        const char* mail;
        std::optional<std::string> sender;
    } cases[] = {
        {"From: Ann Lee <ann@example.org>\r\nSubject: Unsubscribe\r\n\r\nbody", "Ann Lee <ann@example.org>"},
        {"Subject: Re: News\r\n\tplease UNSUBSCRIBE me\r\nFrom: bob@example.org\r\n", "bob@example.org"},
        {"From: =?utf-8?Q?J=C3=B6rg?= <j@example.org>\r\nSubject: =?UTF-8?B?dW5zdWJzY3JpYmU=?=\r\n",
         "J\xC3\xB6rg <j@example.org>"},
        {"From: x@example.org\r\nSubject: =?iso-8859-1?q?Absage_unsub?= =?iso-8859-1?q?scribe_=FC?=\r\n",
         "x@example.org"},
        {"From: Ann <ann@example.org>\r\nSubject: Hello\r\n\r\nSubject: unsubscribe\r\n", std::nullopt},
        {"Subject: unsubscribe\r\n\r\nFrom: ann@example.org\r\n", std::nullopt},
        {"From: nobody\r\nSubject: unsubscribe\r\n", std::nullopt},
        {"From: a@example.org\r\nSubject: =?x-unknown?Q?unsub?=scribe\r\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(unsubscribeSender(c.mail), c.sender) << c.mail;
    // White space between two adjacent encoded words is dropped, which lets a word split over both
    // be found; a space next to plain text stays, and "_" inside an encoded word stands for a
    // space.
    EXPECT_EQ(decodeHeaderText("=?utf-8?q?a?= =?utf-8?q?b?= c =?utf-8?q?d_e?="), "ab c d e");
}

class DoNotMailPageTest : public PageTest {
protected:
    QAbstractButton& listButton() { return *control<QAbstractButton>("rDoNotMail"); }
};

TEST_F(DoNotMailPageTest, ImportAddsTheSendersOfUnsubscribeRepliesAndShowsTheSize) {
    EXPECT_EQ(listButton().text(), "Do-not-mail list: 0 addresses");
    // Written after the page was built and had shown 0 addresses, so the import has to read the
    // file again to know that Ann is already listed.
    dir.write("Quillcast.qcx", "Ann <ann@example.org>\r\n");
    dir.write("a.eml", "From: ANN@example.org\r\nSubject: unsubscribe\r\n");
    dir.write("b.eml", "From: Bob <bob@example.org>\r\nSubject: =?utf-8?Q?Unsubscribe_bitte?=\r\n");
    dir.write("c.eml", "From: carl@example.org\r\nSubject: Thanks for the news\r\n");
    prompts.fileLists = {{dir.file("a.eml"), dir.file("b.eml"), dir.file("c.eml")}};
    click("rImportUnsubscribe");
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[0].kind, "openMany");
    EXPECT_EQ(prompts.asked[1].title, "Import unsubscribe replies");
    // Of three files one counts: a.eml repeats Ann in capitals, c.eml has another subject, and
    // b.eml brings Bob.
    EXPECT_EQ(prompts.asked[1].text, "1 address added to the do-not-mail list.");
    EXPECT_EQ(dir.read("Quillcast.qcx"), "Ann <ann@example.org>\r\nBob <bob@example.org>\r\n");
    EXPECT_EQ(listButton().text(), "Do-not-mail list: 2 addresses");
    EXPECT_EQ(listButton().accessibleName(), "Do-not-mail list: 2 addresses");
    EXPECT_TRUE(gList().entries().empty()) << "the group list stays as it is";
}

TEST_F(DoNotMailPageTest, TheListOpensForEditingAndSavesWhatIsTyped) {
    settings.values[setting::Send::DoNotMail] = "lists/never.qcx";
    std::filesystem::create_directory(dir.file("lists"));
    click("rDoNotMail");
    EXPECT_EQ(dir.read("lists/never.qcx"), "") << "created when first used";
    // The click has returned with the form still open, which is what lets the test type into it.
    auto* form = page.findChild<QDialog*>("DoNotMailForm");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    auto* text = form->findChild<QPlainTextEdit*>("dnmText");
    // Saving trims each line, drops the blank one and ends the lines with CRLF, as the file check
    // below shows.
    text->setPlainText("  Bob <bob@example.org>\n\ncarl@example.org\n");
    form->findChild<QPushButton*>("dnmOk")->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(dir.read("lists/never.qcx"), "Bob <bob@example.org>\r\ncarl@example.org\r\n");
    EXPECT_EQ(listButton().text(), "Do-not-mail list: 2 addresses");

    click("rDoNotMail");
    // Looked up again, since the second opening need not reuse the first form.
    form = page.findChild<QDialog*>("DoNotMailForm");
    text = form->findChild<QPlainTextEdit*>("dnmText");
    EXPECT_EQ(text->toPlainText(), "Bob <bob@example.org>\ncarl@example.org\n");
    // Cancel must discard even an emptied text, so the file is compared with what the first form
    // saved.
    text->setPlainText("");
    form->findChild<QPushButton*>("dnmCancel")->click();
    EXPECT_EQ(dir.read("lists/never.qcx"), "Bob <bob@example.org>\r\ncarl@example.org\r\n");
}

}  // namespace
}  // namespace qc::addresses::test
