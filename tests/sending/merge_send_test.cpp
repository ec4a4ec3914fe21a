// Mailings with a data file against a real SMTP server: each recipient's own
// fields and files arrive, read back with Python's email package; a missing
// file of a recipient halts the job before their mail; the preview shows what
// is then sent; a test goes to the sender alone.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "common/file_error.h"
#include "sending/preview_form.h"
#include "sending/server_fixture.h"

namespace qc::sending::test {
namespace {

// Gives the tests a mailing in which recipients differ in fields and files: Ann has one file of
// her own, Bob two, and Carl no row at all. Tests that need other data overwrite parts of
// `message` before the job runs.
class MergeSendTest : public ServerSendTest {
protected:
    void SetUp() override {
        // An overridden SetUp replaces the parent's, so without this call the base fixture's
        // preparation would not happen.
        ServerSendTest::SetUp();
        std::filesystem::create_directory(dir.file("invoices"));
        dir.write("invoices/ann.pdf", "%PDF-1.4 Ann's invoice\r\n");
        dir.write("invoices/bob.bin", allBytes());
        dir.write("invoices/all terms.txt", "terms\r\n");
        dir.write("notes.txt", "notes for all\r\n");
        // The separator is a semicolon, so Bob's list of two files has to be quoted. His address
        // stands in two rows and in different case; the tests expect "Bob" and 7, so case is
        // ignored and the first matching row wins over "Robert" and 99.
        dir.write("members.csv",
                  "Email;First name;Amount;Attachments\r\n"
                  "ann@example.org;Ann;\"12,50\";invoices/ann.pdf\r\n"
                  "BOB@example.org;Bob;7;\"invoices/bob.bin; invoices/all terms.txt\"\r\n"
                  "bob@example.org;Robert;99;\r\n");
        message.data = {"members.csv", merge::readDataTable("members.csv")};
        message.subjectText = "Invoice for {First name}";
        // {amount} finds the column Amount in spite of its case. {Unknown} names no column and has
        // to arrive as it is written, braces included.
        message.body = "Dear {tn},\nyou owe {amount} ({Unknown}).\n";
        message.files = {dir.file("notes.txt")};
    }
};

using Files = std::vector<std::pair<std::string, std::string>>;

TEST_F(MergeSendTest, EachRecipientGetsTheirFieldsAndFiles) {
    startServer();
    // The click returns only when the job is over, so the form's message and the server's mails
    // can be checked right after it.
    job->rExecuteClick();
    ASSERT_EQ(form().message(), "Completed!");
    const auto mails = server->mails();
    ASSERT_EQ(mails.size(), 4u);
    const Files notes{{"notes.txt", "notes for all\r\n"}};
    // In the order of sending: the three recipients, then the backup copy. Without a row a column
    // gives empty text, which leaves the blank at the end of "Invoice for ". The shared file comes
    // before the recipient's own, and those arrive without their folder name.
    const struct {
        const char *subject, *body;
        Files files;
    } expected[] = {
        {"Invoice for Ann",
         "Dear Ann,\nyou owe 12,50 ({Unknown}).\n",
         {notes[0], {"ann.pdf", "%PDF-1.4 Ann's invoice\r\n"}}},
        {"Invoice for Bob",
         "Dear Bob,\nyou owe 7 ({Unknown}).\n",
         {notes[0], {"bob.bin", allBytes()}, {"all terms.txt", "terms\r\n"}}},
        {"Invoice for ", "Dear Member,\nyou owe  ({Unknown}).\n", notes},  // carl: no row
        {"Invoice for ", "Dear Member,\nyou owe  ({Unknown}).\n", notes},  // the backup copy
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(mails[i].header("Subject"), expected[i].subject) << i;
        // SMTP ends lines with CRLF while the expected texts use \n alone, so line ends are evened
        // out before comparing.
        EXPECT_EQ(unixLines(mails[i].body), expected[i].body) << i;
        EXPECT_EQ(mails[i].attachments, expected[i].files) << i;
    }
}

// Text that depends on the data: each recipient's mail keeps its branch of
// each block, a fallback stands for an empty field, and a value that looks
// like a block is text.
TEST_F(MergeSendTest, EachRecipientGetsTheTextTheirRowAsksFor) {
    dir.write("members.csv",
              "Email;First name;Amount;City\r\n"
              "ann@example.org;Ann;12,50;Oslo\r\n"
              "bob@example.org;Bob {end};;bergen\r\n");
    // The table in `message` was read during SetUp, so the rewritten file has to be read again to
    // count.
    message.data = {"members.csv", merge::readDataTable("members.csv")};
    message.files.clear();
    message.subjectText = "{if Amount}Your dues{else}Thank you{end}, {First name|friend}";
    // Ann has an amount and her "Oslo" matches "oslo", so she gets both parts of the first branch.
    // Bob's amount is empty, which selects {else}, and "bergen" differs from Oslo. Carl's empty
    // city differs as well, which gives "from ." with nothing between. A line holding only a block
    // mark leaves no blank line behind.
    message.body =
        "Dear {First name|friend},\n"
        "{if Amount}\n"
        "you owe {Amount}{if City = oslo}, payable at the Oslo office{end}.\n"
        "{else}\n"
        "thank you for paying{if City != Oslo} from {City}{end}.\n"
        "{end}\n"
        "Regards\n";
    startServer();
    job->rExecuteClick();
    ASSERT_EQ(form().message(), "Completed!");
    const auto mails = server->mails();
    ASSERT_EQ(mails.size(), 4u);
    EXPECT_EQ(mails[0].header("Subject"), "Your dues, Ann");
    EXPECT_EQ(unixLines(mails[0].body), "Dear Ann,\nyou owe 12,50, payable at the Oslo office.\nRegards\n");
    EXPECT_EQ(mails[1].header("Subject"), "Thank you, Bob {end}");
    EXPECT_EQ(unixLines(mails[1].body), "Dear Bob {end},\nthank you for paying from bergen.\nRegards\n");
    EXPECT_EQ(mails[2].header("Subject"), "Thank you, friend");  // carl: no row
    EXPECT_EQ(unixLines(mails[2].body), "Dear friend,\nthank you for paying from .\nRegards\n");
}

TEST_F(MergeSendTest, ABrokenBlockStopsTheMailingBeforeItsFirstMail) {
    // The open {if} stands on the third line, as the blank one counts, and the error names that
    // line.
    message.body = "Dear {First name},\n\n{if Amount}\nyou owe {Amount}.\n";
    startServer();
    job->rExecuteClick();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Error!");
    EXPECT_EQ(prompts.asked[0].text, "Line 3: {if} without {end}.");
    EXPECT_EQ(server->connections(), 0);
    EXPECT_EQ(recipients.entries.size(), 3u);
}

TEST_F(MergeSendTest, AMissingFileOfARecipientHaltsBeforeTheirMail) {
    std::filesystem::remove(dir.file("invoices/all terms.txt"));
    startServer();
    // Caught by hand because the text matters too: it names the recipient and the path as written
    // in the data file.
    try {
        job->rExecuteClick();
        FAIL() << "the job went on";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "Attachment for Bob <bob@example.org> not found: invoices/all terms.txt.");
    }
    // Ann's entry is gone after her mail, while Bob stays at the front, so the job can take up
    // again with him.
    EXPECT_EQ(recipients.entries.front(), "Bob [bob@example.org]");
    EXPECT_EQ(form().message(), "Sending: Bob [bob@example.org]");
    const auto mails = server->mails();
    ASSERT_EQ(mails.size(), 1u) << "nothing went to Bob";
    EXPECT_EQ(mails[0].rcptTos, std::vector<std::string>{"ann@example.org"});
    EXPECT_EQ(log(), "Subject: Invoice for {First name}\r\nSend: Ann <ann@example.org>\r\n");
}

// With a connection of its own for every mail, that connection opens only
// once the mail's files are known to be there: a mail that cannot go opens none.
TEST_F(MergeSendTest, AMailThatCannotGoOpensNoConnectionOfItsOwn) {
    // With one connection shared by the whole job the count would be 1 whether or not Bob's mail
    // got that far; only separate connections make the difference visible.
    settings.values[setting::Send::KeepConnection] = "0";
    std::filesystem::remove(dir.file("invoices/all terms.txt"));
    startServer();
    EXPECT_THROW(job->rExecuteClick(), FileError);
    EXPECT_EQ(server->mails().size(), 1u);
    EXPECT_EQ(server->connections(), 1) << "only Ann's";
}

TEST_F(MergeSendTest, ADataFileThatCouldNotBeReadHaltsTheFirstMail) {
    // A file name with a null table stands for a data file that could not be read. The job must
    // stop rather than send mails with empty fields.
    message.data = {"gone.csv", nullptr};
    startServer();
    EXPECT_THROW(job->rExecuteClick(), FileError);
    EXPECT_EQ(recipients.count(), 3);
    EXPECT_EQ(server->connections(), 0);
}

// A data file is outside input: a value with line breaks put into the subject
// adds no header field and no recipient, and one put into the body adds no
// command; the value arrives as text.
TEST_F(MergeSendTest, AFieldValueAddsNoHeaderRecipientOrCommand) {
    // Quoted values may contain line breaks. In SMTP a line with a single dot ends the mail's
    // data, so Bob's value, passed on unchanged, would close his mail and have the next line read
    // as a command.
    dir.write("evil.csv",
              "Email,Name\r\nann@example.org,\"Ann\r\nBcc: eve@evil.test\r\nX-Evil: 1\"\r\n"
              "bob@example.org,\"Bob\r\n.\r\nMAIL FROM:<eve@evil.test>\"\r\n");
    message.data = {"evil.csv", merge::readDataTable("evil.csv")};
    message.subjectText = "For {Name}";
    message.body = "Dear {Name},\nbye\n";
    message.files.clear();
    recipients.entries = {"ann@example.org", "bob@example.org"};
    startServer();
    job->rExecuteClick();
    const auto mails = server->mails();
    ASSERT_EQ(mails.size(), 3u);
    for (const ReceivedMail& m : mails) {
        EXPECT_EQ(m.rcptTos.size(), 1u);
        EXPECT_EQ(m.header("Bcc"), "(none)");
        EXPECT_EQ(m.header("X-Evil"), "(none)");
    }
    EXPECT_EQ(mails[0].rcptTos, std::vector<std::string>{"ann@example.org"});
    // Finding the text in the subject shows that the value was kept and not simply dropped, which
    // would also satisfy the header checks above.
    EXPECT_NE(mails[0].header("Subject").find("eve@evil.test"), std::string::npos) << "the value stays text";
    EXPECT_NE(unixLines(mails[1].body).find("MAIL FROM:<eve@evil.test>"), std::string::npos);
    EXPECT_EQ(mails[2].rcptTos, std::vector<std::string>{"me@example.org"});
}

struct Shown {
    std::string from, to, subject, body;
    std::vector<std::string> files;
};

// Reads the fields by object name. findChild gives null for a name it does not find, so these have
// to match the names set in the form.
Shown shown(const TPreviewForm& preview) {
    Shown s;
    s.from = preview.findChild<QLineEdit*>("pvFrom")->text().toStdString();
    s.to = preview.findChild<QLineEdit*>("pvTo")->text().toStdString();
    s.subject = preview.findChild<QLineEdit*>("pvSubject")->text().toStdString();
    s.body = preview.findChild<QPlainTextEdit*>("pvBody")->toPlainText().toStdString();
    const auto* files = preview.findChild<QListWidget*>("pvFiles");
    for (int i = 0; i < files->count(); ++i) s.files.push_back(files->item(i)->text().toStdString());
    return s;
}

TEST_F(MergeSendTest, ThePreviewShowsWhatIsSent) {
    TPreviewForm preview(prompts, settings, message, recipients);
    // Set after the form was built, so the form has to look up the selection at the click.
    recipients.current = 1;
    preview.rPreviewClick();
    EXPECT_TRUE(preview.isVisible());
    EXPECT_EQ(preview.index(), 1) << "the selected recipient first";
    EXPECT_EQ(preview.findChild<QLabel*>("pvPosition")->text(), "2 of 3");
    auto* previous = preview.findChild<QPushButton*>("pvPrevious");
    auto* next = preview.findChild<QPushButton*>("pvNext");
    previous->click();
    EXPECT_FALSE(previous->isEnabled());
    // The form is now back at the first recipient, so `seen` gets the same order as the mails sent
    // below.
    std::vector<Shown> seen{shown(preview)};
    for (int i = 1; i < 3; ++i) {
        next->click();
        seen.push_back(shown(preview));
    }
    EXPECT_FALSE(next->isEnabled());
    // Sizes count the bytes on disk, CRLF included: "notes for all" has 13 characters and 2 for
    // the line end, 15 in all.
    EXPECT_EQ(seen[1].files,
              (std::vector<std::string>{"notes.txt (15 bytes)",
                                        "bob.bin (" + std::to_string(allBytes().size()) + " bytes)",
                                        "all terms.txt (7 bytes)"}));

    startServer();
    job->rExecuteClick();
    const auto mails = server->mails();
    ASSERT_EQ(mails.size(), 4u);
    // Stops at 3 because the fourth mail is the backup copy, which the preview does not page to.
    for (std::size_t i = 0; i < 3; ++i) {
        const ReceivedMail& m = mails[i];
        EXPECT_EQ(seen[i].from, m.header("From")) << i;
        EXPECT_EQ(seen[i].to, m.header("To")) << i;
        EXPECT_EQ(seen[i].subject, m.header("Subject")) << i;
        // The preview's text lacks the final line break that the sent body has.
        EXPECT_EQ(seen[i].body + "\n", unixLines(m.body)) << i;
        ASSERT_EQ(seen[i].files.size(), m.attachments.size()) << i;
        for (std::size_t f = 0; f < m.attachments.size(); ++f)
            EXPECT_EQ(seen[i].files[f], m.attachments[f].first + " (" +
                                            std::to_string(m.attachments[f].second.size()) + " bytes)")
                << i;
    }
}

// Where the job throws, the preview puts the same kind of error text in the file list, in place of
// the missing file, and still fills the other fields.
TEST_F(MergeSendTest, ThePreviewShowsWhatWouldHaltTheJob) {
    std::filesystem::remove(dir.file("invoices/ann.pdf"));
    TPreviewForm preview(prompts, settings, message, recipients);
    preview.rPreviewClick();
    const Shown s = shown(preview);
    EXPECT_EQ(s.subject, "Invoice for Ann");
    EXPECT_EQ(s.files, (std::vector<std::string>{
                           "notes.txt (15 bytes)",
                           "Attachment for Ann <ann@example.org> not found: invoices/ann.pdf."}));
}

TEST_F(MergeSendTest, ATestGoesToTheSenderAlone) {
    startServer();
    // Bob's row supplies the fields and files, 1 shared and 2 of his own, though the mail is
    // addressed to the sender. No backup copy follows, hence the single mail.
    recipients.current = 1;
    job->rSendTestClick();
    const auto mails = server->mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].rcptTos, std::vector<std::string>{"me@example.org"});
    EXPECT_EQ(mails[0].header("To"), "me@example.org");
    EXPECT_EQ(mails[0].header("Subject"), "[Test] Invoice for Bob");
    EXPECT_EQ(unixLines(mails[0].body), "Dear Bob,\nyou owe 7 ({Unknown}).\n");
    EXPECT_EQ(mails[0].attachments.size(), 3u);
    EXPECT_EQ(recipients.count(), 3) << "the list stays";
    EXPECT_FALSE(std::filesystem::exists(dir.file("Quillcast.log"))) << "no log";
    EXPECT_TRUE(mainWindow.isEnabled());
    const auto boxes = prompts.messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Test mail sent to me@example.org.");
}

TEST_F(MergeSendTest, ATestChecksWhatAJobChecks) {
    // The server is running, so zero connections below means that none was tried.
    startServer();
    message.subjectText = "";
    job->rSendTestClick();
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].text, "Message subject is empty.");
    EXPECT_EQ(server->connections(), 0);
}

}  // namespace
}  // namespace qc::sending::test
