// A message written in Markdown arrives as mail readers read it: the text as
// typed and its HTML rendering as alternatives, the pictures it shows inside
// multipart/related, the files beside them, and every value as written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "common/file_error.h"
#include "merge/data_table.h"
#include "sending/compose_fixture.h"
#include "support/child_process.h"
#include "support/smtp_real_server.h"

namespace qc::sending {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class FormattedMailTest : public test::ComposeFixture {
protected:
    void SetUp() override {
        ComposeFixture::SetUp();
        message.isMarkdown = true;
        message.subjectText = "News for {First name}";
        dir.write("members.csv",
                  "Email;First name;City;Site\r\n"
                  "ann@example.org;Ann <b> & *Co*;Ort_mit_[Strich];javascript:alert(1)\r\n");
        message.data = {"members.csv", merge::readDataTable("members.csv")};
    }
    // The mail the server received, read by the formatted-mail reader into
    // folder "read": what each of its files says.
    std::string readBack(qc::test::RealSmtpServer& server, const std::string& file) {
        if (!std::filesystem::exists(dir.file("read"))) {
            std::filesystem::create_directory(dir.file("read"));
            const auto run = qc::test::runToEnd({"/usr/bin/python3", QUILLCAST_FORMATTED_MAIL_SCRIPT,
                                                 dir.file("received/1/message.eml"), dir.file("read")});
            EXPECT_EQ(run.exitCode, 0) << run.err;
        }
        (void)server;
        return dir.read("read/" + file);
    }
};

TEST_F(FormattedMailTest, ArrivesWithBothPartsItsPicturesAndItsFiles) {
    std::filesystem::create_directory(dir.file("pictures"));
    dir.write("pictures/logo.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, 'x'));
    dir.write("terms.txt", "terms\r\n");
    message.folder = dir.file("pictures");
    message.files = {dir.file("terms.txt")};
    message.body =
        "# Club news\n\nDear {First name} from {City},\n\n* one\n* **two**\n\n"
        "| Name | Fee |\n|------|----:|\n| {First name} | 10 |\n\n"
        "![Logo](logo.png) [Our site]({Site}) [Club](https://club.example) <b>raw</b>\n\n"
        "![Logo again](logo.png)\n";
    qc::test::RealSmtpServer server(dir.file("received"), 1);
    settings.values[setting::Mail::Server] = server.hostname();
    compose("ann@example.org");
    ASSERT_TRUE(server.finish());

    EXPECT_EQ(readBack(server, "tree"),
              "multipart/mixed\n"
              "  multipart/related\n"
              "    multipart/alternative\n"
              "      text/plain\n"
              "      text/html\n"
              "    image/png\n"
              "  application/octet-stream");
    EXPECT_EQ(readBack(server, "defects"), "");
    EXPECT_EQ(readBack(server, "html_errors"), "");
    // The picture shown twice goes once, and both places find it.
    const std::string cids = readBack(server, "cid");
    EXPECT_THAT(cids, Not(HasSubstr("missing")));
    EXPECT_EQ(std::count(cids.begin(), cids.end(), '\n'), 1) << cids;
    EXPECT_THAT(readBack(server, "pictures"), HasSubstr(" logo.png 308"));

    // The text part is the text as typed, the values put in as they are.
    const std::string plain = readBack(server, "plain");
    EXPECT_THAT(plain, HasSubstr("Dear Ann <b> & *Co* from Ort_mit_[Strich],"));
    EXPECT_THAT(plain, HasSubstr("| Ann <b> & *Co* | 10 |"));
    // In the HTML every value shows as written, never as markup, and a
    // link from a field goes nowhere but the web or a mail address.
    const std::string html = readBack(server, "html");
    EXPECT_THAT(html, HasSubstr("<h1>Club news</h1>"));
    EXPECT_THAT(html, HasSubstr("Dear Ann &lt;b&gt; &amp; *Co* from Ort_mit_[Strich],"));
    EXPECT_THAT(html, HasSubstr("\">Ann &lt;b&gt; &amp; *Co*</td>"));
    EXPECT_THAT(html, HasSubstr("<strong>two</strong>"));
    EXPECT_THAT(html, HasSubstr("&lt;b&gt;raw&lt;/b&gt;"));
    EXPECT_THAT(html, HasSubstr("<a href=\"https://club.example\">Club</a>"));
    EXPECT_THAT(html, Not(HasSubstr("javascript")));
    EXPECT_THAT(html, HasSubstr("<title>News for Ann &lt;b&gt; &amp; *Co*</title>"));
}

TEST_F(FormattedMailTest, WithoutPicturesOrFilesTheMailIsTheTwoFormsAlone) {
    message.body = "Hello *{First name}*\n";
    qc::test::RealSmtpServer server(dir.file("received"), 1);
    settings.values[setting::Mail::Server] = server.hostname();
    compose("ann@example.org");
    ASSERT_TRUE(server.finish());
    EXPECT_EQ(readBack(server, "tree"), "multipart/alternative\n  text/plain\n  text/html");
    EXPECT_EQ(readBack(server, "defects"), "");
    EXPECT_THAT(readBack(server, "html"), HasSubstr("<p>Hello <em>Ann &lt;b&gt; &amp; *Co*</em></p>"));
    // Lines of HTML stay within what a mail line may hold.
    EXPECT_LE(std::stoi(server.read(1, "longest_line")), 78);
}

// The unsubscribe address is a link in the HTML, bare or as a link's target,
// and the address itself in the text; its field values stay percent-encoded.
TEST_F(FormattedMailTest, TheUnsubscribeAddressIsALinkInBothParts) {
    settings.values[setting::Send::UnsubscribeUrl] = "https://club.example/unsub?n={First name}";
    message.body = "[Leave the list]({un}) or open {un}\n";
    qc::test::RealSmtpServer server(dir.file("received"), 1);
    settings.values[setting::Mail::Server] = server.hostname();
    compose("ann@example.org");
    ASSERT_TRUE(server.finish());
    const std::string url = "https://club.example/unsub?n=Ann%20%3Cb%3E%20%26%20%2ACo%2A";
    EXPECT_EQ(readBack(server, "defects"), "");
    EXPECT_EQ(readBack(server, "html_errors"), "");
    EXPECT_EQ(readBack(server, "plain"), "[Leave the list](" + url + ") or open " + url + "\n");
    const std::string html = readBack(server, "html");
    EXPECT_THAT(html, HasSubstr("<a href=\"" + url + "\">Leave the list</a>"));
    EXPECT_THAT(html, HasSubstr("open <a href=\"" + url + "\">" + url + "</a>"));
}

// A mail filter finds nothing in the mail's form beyond the note that it has
// HTML: no HTML without text, no text that differs from the HTML. (The two
// notes about relays are of the test's own delivery, which passes no relay.)
TEST_F(FormattedMailTest, ANewsletterTripsNoSpamRuleBeyondTheNoteThatItHasHtml) {
    std::filesystem::create_directory(dir.file("pictures"));
    dir.write("pictures/logo.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(2000, 'x'));
    message.folder = dir.file("pictures");
    // Filters score a picture with less than about 3200 bytes of words around
    // it (HTML_IMAGE_ONLY_*), whoever sent it: a newsletter has that much.
    std::string body = "![Club logo](logo.png)\n\n# Spring news from the club\n\nDear {First name},\n\n";
    std::vector<std::string> paragraphs;
    for (
        const char* paragraph :
        {"The spring meeting takes place on the first Saturday of April in the hall behind the town library. "
         "We begin at ten in the morning with coffee and a short look back at the winter.",
         "After the break the board presents the plans for the summer: the **garden day** in May, the trip "
         "to "
         "the lake in June and the open evening for new members, to which you may bring friends.",
         "Members who would like to help with the garden day please write to the secretary by the end of "
         "March. Tools and gloves are there; bring good shoes and, if you have one, a wheelbarrow.",
         "The fee for the coming year stays as it was. You find the details and the form for a change of "
         "address on [our pages](https://club.example/members), where the minutes of the last meeting are "
         "too.",
         "Our choir meets again every Thursday evening at half past seven. New voices are welcome, whether "
         "you have sung for years or only in the shower; the first three evenings are free of charge.",
         "The library corner in the hall has grown over the winter. Thanks to many gifts it now holds more "
         "than four hundred books, from garden guides to novels, and you may borrow up to three at a time.",
         "In June we plan a walk along the old railway line to the mill, about twelve kilometres with a long "
         "rest at the inn by the river. The bus brings us back in the late afternoon.",
         "Last but not least: the photographs of the winter party are ready. Those who would like prints can "
         "order them at the next meeting, and the best ones will hang in the hall from May.",
         "If you cannot come to the meeting, you can still vote on the plans by post. The forms lie at the "
         "entrance of the hall and at the bakery in the market square until the end of March."})
        paragraphs.emplace_back(paragraph);
    for (const char* section :
         {"## This spring", "## And a reminder for those who missed the winter letter"}) {
        body += std::string(section) + "\n\n";
        for (const std::string& paragraph : paragraphs) body += paragraph + "\n\n";
    }
    body += "Kind regards,\n\n*The board*\n";
    message.body = body;
    qc::test::RealSmtpServer server(dir.file("received"), 1);
    settings.values[setting::Mail::Server] = server.hostname();
    compose("ann@example.org");
    ASSERT_TRUE(server.finish());
    const auto run = qc::test::runToEnd(
        {"/usr/bin/spamassassin", "-L", "-t", "--cf=report_safe 0", dir.file("received/1/message.eml")});
    ASSERT_TRUE(run.started);
    // The rules it found, from the report's "tests=" list, which may be folded.
    const std::size_t status = run.out.find("X-Spam-Status:");
    ASSERT_NE(status, std::string::npos) << run.out << run.err;
    std::string list = run.out.substr(run.out.find("tests=", status) + 6);
    list = list.substr(0, list.find(" autolearn"));
    std::erase_if(list, [](char c) { return c == '\r' || c == '\n' || c == '\t' || c == ' '; });
    EXPECT_EQ(list, "HTML_MESSAGE,NO_RECEIVED,NO_RELAYS") << run.out;
}

TEST_F(FormattedMailTest, AMissingPictureStopsTheMailBeforeAnythingIsSent) {
    message.body = "![Logo](logo.png)\n";
    qc::test::RealSmtpServer server(dir.file("received"), 0);
    settings.values[setting::Mail::Server] = server.hostname();
    try {
        compose("ann@example.org");
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "Picture not found: logo.png.");
    }
    EXPECT_EQ(server.connections(), 0);
    EXPECT_EQ(dir.read("Quillcast.log"), "");
}

}  // namespace
}  // namespace qc::sending
