// Mail that answers to each recipient: the unsubscribe address in the header
// and the text, the do-not-mail list a job honours, and the copies and answer
// address a recipient's row of the data file gives. Mails are read back at a
// real server with Python's email package.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <sstream>

#include "sending/daily_cap.h"
#include "sending/preview_form.h"
#include "sending/server_fixture.h"
#include "sending/unsubscribe.h"
#include "transport/tcpip.h"

namespace qc::sending::test {
namespace {

TEST(UnsubscribeAddress, MailtoKeepsWhatAnAddressMayHoldThereAndEscapesTheRest) {
    const std::pair<const char*, const char*> cases[] = {
        {"club@example.org", "mailto:club@example.org?subject=unsubscribe"},
        {"o'brien+news!@example.org", "mailto:o'brien+news!@example.org?subject=unsubscribe"},
        {"a%b&c=d@example.org", "mailto:a%25b%26c%3Dd@example.org?subject=unsubscribe"},
        {"x/y?z#w@example.org", "mailto:x%2Fy%3Fz%23w@example.org?subject=unsubscribe"},
        {"{club}|^`@example.org", "mailto:%7Bclub%7D%7C%5E%60@example.org?subject=unsubscribe"},
        {"j\xC3\xB6rg@m\xC3\xBCller.de", "mailto:j%C3%B6rg@xn--mller-kva.de?subject=unsubscribe"},
    };
    for (auto [mail, mailto] : cases) EXPECT_EQ(unsubscribeMailto(mail), mailto) << mail;
}

TEST(UnsubscribeAddress, APageAsTypedGoesAsAUriThatAHeaderHoldsAsItIs) {
    EXPECT_EQ(uriText("https://club.example/unsub?a=b&c=%41#x"), "https://club.example/unsub?a=b&c=%41#x");
    EXPECT_EQ(uriText("https://club.example/gr\xC3\xBC\xC3\x9F e/<\"x\">\t"),
              "https://club.example/gr%C3%BC%C3%9F%20e/%3C%22x%22%3E%09");
}

TEST(UnsubscribeAddress, OnlyAnHttpsPageUnsubscribesWithOneClick) {
    const std::string mailto = "mailto:club@example.org?subject=unsubscribe";
    const struct {
        const char* url;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {"List-Unsubscribe: <" + mailto + ">"}},
        {"https://club.example/u?m=a",
         {"List-Unsubscribe: <" + mailto + ">, <https://club.example/u?m=a>",
          "List-Unsubscribe-Post: List-Unsubscribe=One-Click"}},
        {"HTTPS://club.example/u",
         {"List-Unsubscribe: <" + mailto + ">, <HTTPS://club.example/u>",
          "List-Unsubscribe-Post: List-Unsubscribe=One-Click"}},
        {"http://club.example/u", {"List-Unsubscribe: <" + mailto + ">, <http://club.example/u>"}},
    };
    for (const auto& c : cases) {
        const UnsubscribeAddress address{mailto, c.url};
        EXPECT_EQ(address.headerLines(), c.lines) << c.url;
        EXPECT_EQ(address.shown(), *c.url ? c.url : mailto);
    }
}

class PersonalMailTest : public SendJobTest {
protected:
    std::unique_ptr<RealSmtpServer> server;

    void start(std::vector<std::string> options = {}) {
        server = std::make_unique<RealSmtpServer>(dir.file("server"), 0, options);
        settings.values[setting::Mail::Server] = server->hostname();
    }
    void data(const std::string& csv) {
        dir.write("members.csv", csv);
        message.data = {"members.csv", merge::readDataTable("members.csv")};
    }
    void TearDown() override { server.reset(); }
};

// What each setting gives a mail's header, as a reader parses it; the text
// names the same address.
TEST_F(PersonalMailTest, TheUnsubscribeHeaderArrivesAsTheSettingsAskForIt) {
    const struct {
        const char *on, *from, *replyTo, *url, *header, *post;
    } cases[] = {
        {"0", "me@example.org", "", "", "(none)", "(none)"},
        {"1", "o'brien+news@example.org", "", "", "<mailto:o'brien+news@example.org?subject=unsubscribe>",
         "(none)"},
        {"1", "me@example.org", "Club <club@example.org>", "https://club.example/unsub?m={tm}&n={First name}",
         "<mailto:club@example.org?subject=unsubscribe>, "
         "<https://club.example/unsub?m=ann%40example.org&n=Ann%20%26%20Bob%2F%C3%96>",
         "List-Unsubscribe=One-Click"},
        {"1", "me@example.org", "", "http://club.example/unsub",
         "<mailto:me@example.org?subject=unsubscribe>, <http://club.example/unsub>", "(none)"},
    };
    data("Email;First name\r\nann@example.org;Ann & Bob/\xC3\x96\r\n");
    recipients.entries = {"Ann <ann@example.org>"};
    message.body = "Leave at {un}\n";
    settings.values[setting::Send::Backup] = "0";
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        std::filesystem::remove_all(dir.file("server"));
        start();
        recipients.entries = {"Ann <ann@example.org>"};
        settings.values[setting::Send::Unsubscribe] = c.on;
        settings.values[setting::Mail::FromMail] = c.from;
        settings.values[setting::Mail::ReplyTo] = c.replyTo;
        settings.values[setting::Send::UnsubscribeUrl] = c.url;
        job->rExecuteClick();
        ASSERT_EQ(form().message(), "Completed!");
        const auto mails = server->mails();
        ASSERT_EQ(mails.size(), 1u);
        EXPECT_EQ(mails[0].header("List-Unsubscribe"), c.header);
        EXPECT_EQ(mails[0].header("List-Unsubscribe-Post"), c.post);
        EXPECT_EQ(server->read(1, "defects"), "");
        std::string shown = c.header;
        if (*c.on == '0') shown = "<mailto:me@example.org?subject=unsubscribe>";
        shown = shown.substr(shown.rfind('<') + 1);
        shown.pop_back();
        EXPECT_EQ(unixLines(mails[0].body), "Leave at " + shown + "\n");
        ++n;
    }
}

// Nobody on the list gets a mail, nor a copy; the log and the progress
// window say who was left out.
TEST_F(PersonalMailTest, TheDoNotMailListLeavesItsPeopleOutOfEveryJob) {
    dir.write("Quillcast.qcx",
              "BOB@example.org\r\nCarl Listed <carl@EXAMPLE.org>\r\nDora <dora@example.org>\r\n");
    data(
        "Email;Cc;Bcc\r\nann@example.org;\"Dora <dora@example.org>; Eve "
        "<eve@example.org>\";dora@example.org\r\n");
    recipients.entries = {"Ann <ann@example.org>", "Bob [bob@example.org]", "carl@example.org",
                          "Dan <dan@example.org>"};
    start();
    job->rExecuteClick();
    ASSERT_EQ(form().message(), "Completed!");
    EXPECT_EQ(form().leftOut(), "2 recipients on the do-not-mail list are left out");
    const auto mails = server->mails();
    ASSERT_EQ(mails.size(), 3u);
    EXPECT_EQ(mails[0].rcptTos, (std::vector<std::string>{"ann@example.org", "eve@example.org"}));
    EXPECT_EQ(mails[0].header("Cc"), "Eve <eve@example.org>");
    EXPECT_EQ(mails[1].rcptTos, std::vector<std::string>{"dan@example.org"});
    EXPECT_EQ(mails[2].rcptTos, std::vector<std::string>{"me@example.org"});
    EXPECT_EQ(log(),
              "Subject: Hello {tn}\r\n"
              "Skip: Bob <bob@example.org>\r\n"
              "Skip: carl@example.org\r\n"
              "Send: Ann <ann@example.org> (cc: Eve <eve@example.org>)\r\n"
              "Send: Dan <dan@example.org>\r\n"
              "Send: me@example.org\r\n");
    EXPECT_TRUE(recipients.entries.empty());
}

TEST_F(PersonalMailTest, AJobCreatesTheListWhereTheSettingNamesIt) {
    settings.values[setting::Send::Simulate] = "1";
    job->rExecuteClick();
    ASSERT_EQ(form().message(), "Completed!");
    EXPECT_EQ(form().leftOut(), "");
    EXPECT_EQ(dir.read("Quillcast.qcx"), "");
}

// Cc gives a header and envelope recipients, Bcc envelope recipients alone
// (never a header, never a trace in the mail), Reply-To the mail's own answer
// address, which the unsubscribe address then names too.
TEST_F(PersonalMailTest, ARowsCopiesGoToTheEnvelopeAndOnlyCcToTheHeader) {
    data(
        "Email;Cc;Bcc;Reply-To\r\n"
        "ann@example.org;\"Smith, John <j@example.org>; kim@example.org\";"
        "\"boss@example.org, Audit <audit@example.org>\";Parent <parent@example.org>\r\n"
        "me@example.org;copy@example.org;;\r\n");
    settings.values[setting::Mail::ReplyTo] = "Club <club@example.org>";
    settings.values[setting::Send::Unsubscribe] = "1";
    recipients.entries = {"Ann <ann@example.org>", "Bob <bob@example.org>"};
    start();
    job->rExecuteClick();
    ASSERT_EQ(form().message(), "Completed!");
    const auto mails = server->mails();
    ASSERT_EQ(mails.size(), 3u);
    EXPECT_EQ(mails[0].rcptTos,
              (std::vector<std::string>{"ann@example.org", "j@example.org", "kim@example.org",
                                        "boss@example.org", "audit@example.org"}));
    EXPECT_EQ(mails[0].header("To"), "Ann <ann@example.org>");
    EXPECT_EQ(mails[0].header("Cc"), "\"Smith, John\" <j@example.org>, kim@example.org");
    EXPECT_EQ(mails[0].header("Bcc"), "(none)");
    EXPECT_EQ(mails[0].header("Reply-To"), "Parent <parent@example.org>");
    EXPECT_EQ(mails[0].header("List-Unsubscribe"), "<mailto:parent@example.org?subject=unsubscribe>");
    EXPECT_EQ(server->read(1, "defects"), "");
    const std::string wire = server->read(1, "message.eml");
    EXPECT_EQ(wire.find("boss@"), std::string::npos);
    EXPECT_EQ(wire.find("audit@"), std::string::npos);
    // Bob has no copies, and the setting's Reply-To.
    EXPECT_EQ(mails[1].rcptTos, std::vector<std::string>{"bob@example.org"});
    EXPECT_EQ(mails[1].header("Cc"), "(none)");
    EXPECT_EQ(mails[1].header("Reply-To"), "Club <club@example.org>");
    // The backup copy goes to the sender alone, whatever the sender's own row says.
    EXPECT_EQ(mails[2].rcptTos, std::vector<std::string>{"me@example.org"});
    EXPECT_EQ(mails[2].header("Cc"), "(none)");
    // The day's count of each mail is its envelope, as the provider counts it.
    std::istringstream history(dir.read(kHistoryName));
    std::vector<long> counts;
    for (long at, count; history >> at >> count;) counts.push_back(count);
    EXPECT_EQ(counts, (std::vector<long>{5, 1, 1}));
    EXPECT_EQ(log(),
              "Subject: Hello {tn}\r\n"
              "Send: Ann <ann@example.org> (cc: \"Smith, John\" <j@example.org>, kim@example.org; "
              "bcc: boss@example.org, Audit <audit@example.org>)\r\n"
              "Send: Bob <bob@example.org>\r\n"
              "Send: me@example.org\r\n");
}

// The preview shows what a job would send: the copies beside the recipient,
// without the listed, and a recipient the list holds as one left out.
TEST_F(PersonalMailTest, ThePreviewShowsTheCopiesAndWhomTheListLeavesOut) {
    dir.write("Quillcast.qcx", "dora@example.org\r\nbob@example.org\r\n");
    data(
        "Email;Cc;Bcc\r\nann@example.org;\"Dora <dora@example.org>, Eve "
        "<eve@example.org>\";c@example.org\r\n");
    recipients.entries = {"Ann <ann@example.org>", "Bob <bob@example.org>"};
    TPreviewForm preview(prompts, settings, message, recipients);
    preview.showRecipient(0);
    EXPECT_EQ(preview.findChild<QLineEdit*>("pvTo")->text(),
              "Ann <ann@example.org> (cc: Eve <eve@example.org>) (bcc: c@example.org)");
    EXPECT_EQ(preview.findChild<QListWidget*>("pvFiles")->count(), 0);
    preview.showRecipient(1);
    const auto* notes = preview.findChild<QListWidget*>("pvFiles");
    ASSERT_EQ(notes->count(), 1);
    EXPECT_EQ(notes->item(0)->text(), "On the do-not-mail list: a mailing leaves this recipient out.");
}

TEST_F(PersonalMailTest, ARefusedCopyHaltsTheJobAsARefusedRecipientDoes) {
    data("Email;Bcc\r\nann@example.org;gone@example.org\r\n");
    start({"--refuse-rcpt", "gone@example.org"});
    EXPECT_THROW(job->rExecuteClick(), transport::EProtocolError);
    EXPECT_EQ(recipients.entries.front(), "Ann <ann@example.org>");
    EXPECT_TRUE(server->mails().empty());
    job->StopSending();
}

TEST_F(PersonalMailTest, ACopyThatIsNoAddressStopsTheMailBeforeItGoes) {
    data("Email;Cc\r\nann@example.org;not an address\r\n");
    start();
    EXPECT_THROW(job->rExecuteClick(), transport::EAddressError);
    EXPECT_EQ(recipients.entries.front(), "Ann <ann@example.org>");
    EXPECT_TRUE(server->mails().empty());
    job->StopSending();
}

}  // namespace
}  // namespace qc::sending::test
