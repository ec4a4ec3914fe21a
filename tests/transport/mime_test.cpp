/*
 * Checks how T_Mime turns a mail's Body and a list of attachments into a multipart message.
 * AddAttachment() reads the file, and Execute() writes the file parts in base64, then the text in
 * quoted-printable, and lets the linked mail component add the header. Linked to a T_MailNews the
 * message just stays in ComposedLines, which a test clears before it composes again; linked to a
 * T_Mail it goes out over SMTP. Exact lines can be expected because the fixed machine supplies the
 * clock and the address that make up the boundary.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixed_machine.h"
#include "support/smtp_script_server.h"
#include "support/temp_dir.h"
#include "transport/tcpip.h"

namespace qc::transport {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const std::string kBoundary = "9466310450501A8C0==";

class Mime : public ::testing::Test {
protected:
    ScopedMachine machine_{test::exampleMachine()};
    qc::test::TempDir dir_;
    T_MailNews news_;
    T_Mime mime_;

    // Links the writer that only composes, so a test needs no server unless it calls linkMail().
    void SetUp() override {
        news_.From = "ann@x.y";
        mime_.Mail = &news_;
    }

    // Sends through a mail component from Ann to Bob instead of only composing.
    void linkMail(T_Mail& mail, T_SMTP& smtp) {
        mail.SMTP = &smtp;
        mail.From = "Ann Smith <ann@x.y>";
        mail.Recipients = {"Bob <bob@x.y>"};
        // From here on the message no longer passes through news_, so composedBody() does not see
        // it; such tests read the server's messages or lastMail().
        mime_.Mail = &mail;
    }

    // The body part of the composed message: everything after the header's empty line.
    std::vector<std::string> composedBody() const {
        // Needs an Execute() before it: the step past the empty line is valid only if that line
        // exists. The result starts with one more empty line, the one that stands before the first
        // boundary.
        const auto& lines = news_.ComposedLines;
        const auto end = std::find(lines.begin(), lines.end(), std::string());
        return {end + 1, lines.end()};
    }
};

// The text part names the charset utf-8 because "Grüße" has letters outside ASCII; the ASCII
// bodies in the tests below get a bare text/plain. "ü" is the bytes C3 BC and so becomes "=C3=BC",
// and the three bytes "abc" become the four characters "YWJj".
TEST_F(Mime, ExampleMessageArrivesLineByLine) {
    T_SMTP smtp;
    T_Mail mail;
    linkMail(mail, smtp);
    mail.Subject = "Hello";
    mail.Header = {"X-Priority: 3"};
    mail.Body = {"Hi Bob,", "Grüße"};
    dir_.write("a.txt", "abc");
    mime_.AddAttachment(dir_.file("a.txt"));
    qc::test::SmtpScriptServer server(qc::test::acceptingDialogue("pc1.x.y", "ann@x.y", {"bob@x.y"}));
    smtp.Hostname = server.hostname();
    mime_.Execute();
    smtp.Disconnect();
    server.finish();
    EXPECT_THAT(server.mismatches(), IsEmpty());
    ASSERT_EQ(server.messages().size(), 1u);
    const std::string boundary = kBoundary;
    EXPECT_THAT(
        server.messages()[0],
        ElementsAre(
            "From: Ann Smith <ann@x.y>",
            ::testing::MatchesRegex(R"(Message-ID: <946631045\.[0-9]+\.[0-9A-F]{16}@pc1\.x\.y>)"),
            "Date: Fri, 31 Dec 1999 09:04:05 +0100", "Subject: Hello", "To: Bob <bob@x.y>", "X-Priority: 3",
            "MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"",
            "Content-Transfer-Encoding: 7bit", "", "", "--" + boundary,
            "Content-Type: application/octet-stream; name=\"a.txt\"",
            "Content-Disposition: attachment; filename=\"a.txt\"", "Content-Transfer-Encoding: base64", "",
            "YWJj", "", "--" + boundary, "Content-Type: text/plain; charset=\"utf-8\"",
            "Content-Transfer-Encoding: quoted-printable", "", "Hi Bob,", "Gr=C3=BC=C3=9Fe", "",
            "--" + boundary + "--"));
    EXPECT_EQ(mime_.Boundary, kBoundary);
    // Execute() encodes into the message and not in place, so Body still holds the readable text
    // and the attachment can go out again.
    EXPECT_THAT(mail.Body, ElementsAre("Hi Bob,", "Grüße"));
    EXPECT_EQ(mime_.Attachments.size(), 1u);
    // The MIME fields are the tree's own: the header writer's fields stay as they were.
    EXPECT_THAT(mail.Header, ElementsAre("X-Priority: 3"));
}

// With neither text nor files there is no part at all, only the closing boundary.
TEST_F(Mime, AMailWithoutBodyOrFilesIsStillMultipart) {
    mime_.Execute();
    EXPECT_THAT(composedBody(), ElementsAre("", "--" + kBoundary + "--"));
    // Nothing sent the first message, so its lines are still here; the count of MIME-Version below
    // would otherwise find them too.
    news_.ComposedLines.clear();
    news_.Body = {"plain"};
    mime_.Execute();
    EXPECT_THAT(composedBody(), ElementsAre("", "--" + kBoundary, "Content-Type: text/plain",
                                            "Content-Transfer-Encoding: quoted-printable", "", "plain", "",
                                            "--" + kBoundary + "--"));
    // Each mail carries its own MIME fields once; none is left in the header writer's fields.
    EXPECT_EQ(std::count(news_.ComposedLines.begin(), news_.ComposedLines.end(), "MIME-Version: 1.0"), 1);
    EXPECT_THAT(news_.Header, IsEmpty());
    EXPECT_THAT(news_.Body, ElementsAre("plain"));
    EXPECT_THAT(mime_.Attachments, IsEmpty());
}

TEST_F(Mime, FilePartsComeInTheOrderAddedAndTheTextLast) {
    // One byte more than a base64 line takes: 45 bytes fill 60 characters, and the last FF gives
    // "/w==" on a line of its own.
    dir_.write("one.bin", std::string(46, '\xFF'));
    // An empty file still gets its part. Of the two empty lines in it, one ends the part's header
    // and the other belongs to the next boundary, with no data line between them.
    dir_.write("empty.txt", "");
    mime_.AddAttachment(dir_.file("one.bin"));
    mime_.AddAttachment(dir_.file("empty.txt"));
    news_.Body = {"text"};
    mime_.Execute();
    const std::string part = "--" + kBoundary;
    EXPECT_THAT(composedBody(),
                ElementsAre("", part, "Content-Type: application/octet-stream; name=\"one.bin\"",
                            "Content-Disposition: attachment; filename=\"one.bin\"",
                            "Content-Transfer-Encoding: base64", "", std::string(60, '/'), "/w==", "", part,
                            "Content-Type: application/octet-stream; name=\"empty.txt\"",
                            "Content-Disposition: attachment; filename=\"empty.txt\"",
                            "Content-Transfer-Encoding: base64", "", "", part, "Content-Type: text/plain",
                            "Content-Transfer-Encoding: quoted-printable", "", "text", "", part + "--"));
    EXPECT_EQ(mime_.Attachments.size(), 2u);
}

// Guards against state that one Execute() leaves for the next, such as a body encoded twice: "a=b"
// would go from "a=3Db" to "a=3D3Db". The file mixes byte values, zero included, over many base64
// lines, and the long text line needs a soft break and ends in a blank.
TEST_F(Mime, EveryMailOfTheSameContentHasTheSameLines) {
    std::string bytes(1000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 13);
    dir_.write("a.bin", bytes);
    mime_.AddAttachment(dir_.file("a.bin"));
    const std::vector<std::string> body = {"Hi Bob,", "a=b", std::string(100, 'x') + " "};
    news_.Body = body;
    mime_.Execute();
    const std::vector<std::string> fresh = test::withoutMessageId(news_.ComposedLines);
    for (int mail = 0; mail < 3; ++mail) {
        news_.ComposedLines.clear();
        mime_.Execute();
        EXPECT_EQ(test::withoutMessageId(news_.ComposedLines), fresh) << mail;
        EXPECT_EQ(news_.Body, body);
    }
}

// The data is fixed when AddAttachment() returns: overwriting the file afterwards does not change
// the part, and a file that cannot be opened throws and leaves the list as it was.
TEST_F(Mime, AttachmentsAreReadWhenAdded) {
    dir_.write("a.txt", "first");
    mime_.AddAttachment(dir_.file("a.txt"));
    dir_.write("a.txt", "changed");
    EXPECT_EQ(mime_.Attachments[0].Data, "first");
    const std::string missing = dir_.file("missing.txt");
    try {
        mime_.AddAttachment(missing);
        ADD_FAILURE() << "added";
    } catch (const qc::transport::EFileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing);
    }
    EXPECT_EQ(mime_.Attachments.size(), 1u);
    // An index past the end or below zero is ignored, so the one attachment survives both calls.
    mime_.DeleteAttachment(5);
    mime_.DeleteAttachment(-1);
    EXPECT_EQ(mime_.Attachments.size(), 1u);
    mime_.DeleteAttachment(0);
    EXPECT_THAT(mime_.Attachments, IsEmpty());
    // Parts added after a clear hold exactly their own file, whatever was read before.
    dir_.write("long.txt", "a longer file");
    dir_.write("empty.txt", "");
    // The order puts a shorter file after a longer one and then an empty one, so bytes left from
    // an earlier read would show. By now a.txt holds "changed", 7 bytes after the 13 of long.txt.
    for (const char* name : {"long.txt", "a.txt", "empty.txt", "long.txt"}) {
        mime_.ClearAttachments();
        mime_.AddAttachment(dir_.file(name));
        EXPECT_EQ(mime_.Attachments[0].Data, dir_.read(name)) << name;
    }
}

// The part's header lines for each name: what a strict reader takes
// exactly, and a name in ASCII for readers that know no RFC 2231.
TEST_F(Mime, FileNamesGoOutWhole) {
    struct Case {
        std::string name;
        std::vector<std::string> lines;
    };
    // Too long for one line, so both parameters are folded. The encoded file name is cut into
    // numbered pieces, of which just the first names the charset, and the cut falls between
    // characters, never inside a "%XX".
    const std::string longName = std::string(50, 'a') + " Grüße.txt";
    // A quote or backslash gets a backslash before it, and CR and LF become a blank each. A tab or
    // a letter outside ASCII cannot stand in the quoted form: name= then shows one "_" per
    // character ("Grüße" has two such letters of two bytes each and gives "Gr__e"), while
    // filename*= carries the exact bytes as "%C3%BC%C3%9F".
    const Case cases[] = {
        {"plain.txt",
         {"Content-Type: application/octet-stream; name=\"plain.txt\"",
          "Content-Disposition: attachment; filename=\"plain.txt\""}},
        {"quote\"and\\back: x.txt",
         {"Content-Type: application/octet-stream; name=\"quote\\\"and\\\\back: x.txt\"",
          "Content-Disposition: attachment; filename=\"quote\\\"and\\\\back: x.txt\""}},
        {"a\r\nb.txt",
         {"Content-Type: application/octet-stream; name=\"a  b.txt\"",
          "Content-Disposition: attachment; filename=\"a  b.txt\""}},
        {"tab\there.txt",
         {"Content-Type: application/octet-stream; name=\"tab_here.txt\"",
          "Content-Disposition: attachment; filename*=utf-8''tab%09here.txt"}},
        {"Grüße 1.txt",
         {"Content-Type: application/octet-stream; name=\"Gr__e 1.txt\"",
          "Content-Disposition: attachment; filename*=utf-8''Gr%C3%BC%C3%9Fe%201.txt"}},
        {longName,
         {"Content-Type: application/octet-stream;", " name=\"" + std::string(50, 'a') + " Gr__e.txt\"",
          "Content-Disposition: attachment;", " filename*0*=utf-8''" + std::string(50, 'a') + "%20;",
          " filename*1*=Gr%C3%BC%C3%9Fe.txt"}},
    };
    dir_.write("x", "x");
    for (const auto& c : cases) {
        mime_.ClearAttachments();
        // The second argument is the name written into the mail. The data comes from "x" each
        // time, so the file system need not hold names with a line break in them.
        mime_.AddAttachment(dir_.file("x"), c.name);
        news_.ComposedLines.clear();
        mime_.Execute();
        const auto body = composedBody();
        // Body is empty here, so the first Content-Type in the body belongs to the attachment. The
        // range up to the encoding line then holds the two parameters with their folded lines,
        // however many there are.
        const auto type = std::find_if(body.begin(), body.end(),
                                       [](const std::string& l) { return l.starts_with("Content-Type"); });
        const auto encoding = std::find(type, body.end(), "Content-Transfer-Encoding: base64");
        EXPECT_EQ(std::vector<std::string>(type, encoding), c.lines) << c.name;
    }
}

// Joins soft line breaks and decodes, as a reader of the part does.
std::string decodeQuotedPrintable(const std::vector<std::string>& lines, std::size_t& longest) {
    std::string joined;
    // Measured on the lines as sent, before joining, because the limit applies to those.
    longest = 0;
    for (const auto& line : lines) {
        longest = std::max(longest, line.size());
        // A closing "=" can only be a soft break, since a literal one is written "=3D". The line
        // is joined to the next without a newline.
        if (!line.empty() && line.back() == '=')
            joined += line.substr(0, line.size() - 1);
        else
            joined += line + "\n";
    }
    std::string decoded;
    // Splits before decoding, so that a newline decoded from "=0A" is kept as data and does not
    // cut a line.
    std::size_t start = 0;
    for (std::size_t end; (end = joined.find('\n', start)) != std::string::npos; start = end + 1)
        decoded += seven2eight_quoteprint(joined.substr(start, end - start)) + "\n";
    return decoded;
}

TEST_F(Mime, TextLinesKeepWithinTheLineLimitAndDecodeExactly) {
    std::string every;
    // Counts in an int: an unsigned char would wrap from 255 to 0 and never reach the end. Zero is
    // left out.
    for (int c = 1; c < 256; ++c) every += static_cast<char>(c);
    // Several cases sit at the limit of 76: 76 letters just fit, while after 74 or 75 letters a
    // three-character escape would run over and must move to the next line whole. Blanks at the
    // end, line breaks inside a line and an empty line are the other edges.
    const std::vector<std::string> cases = {std::string(300, 'a'),
                                            "a=b",
                                            "trailing space ",
                                            "trailing tab\t",
                                            std::string(74, 'x') + "üü",
                                            std::string(75, 'x') + "=",
                                            every,
                                            "cr\rlf\nboth\r\n",
                                            std::string(76, 'y'),
                                            ""};
    for (const auto& line : cases) {
        news_.Body = {line};
        news_.ComposedLines.clear();
        mime_.Execute();
        const auto body = composedBody();
        // Skips the five lines before the text (empty line, boundary, two header lines, empty
        // line) and drops the last two, the empty line and the closing boundary.
        const std::vector<std::string> encoded(body.begin() + 5, body.end() - 2);
        std::size_t longest = 0;
        EXPECT_EQ(decodeQuotedPrintable(encoded, longest), line + "\n") << line;
        EXPECT_LE(longest, 76u) << line;
        for (const auto& l : encoded) {
            // Mail systems may strip blanks at the end of a line, so a trailing blank or tab has
            // to go out in encoded form.
            EXPECT_TRUE(l.empty() || (l.back() != ' ' && l.back() != '\t')) << l;
            EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos) << l;
        }
    }
    // The round trip above shows that text survives; this pins the written form itself. Index 5 is
    // the first text line.
    news_.Body = {"a=b"};
    news_.ComposedLines.clear();
    mime_.Execute();
    EXPECT_EQ(composedBody()[5], "a=3Db");
}

TEST_F(Mime, AFailedSendLeavesTheMailWholeAndItsFieldsAsTheyWere) {
    T_SMTP smtp;
    T_Mail mail;
    linkMail(mail, smtp);
    mail.Body = {"Hi"};
    dir_.write("a.txt", "abc");
    mime_.AddAttachment(dir_.file("a.txt"));
    // Refuses the greeting, EHLO and HELO in turn, so the session fails before any mail command.
    // The message must have been composed by then, because lastMail() is read below.
    qc::test::SmtpScriptServer server({qc::test::reply("554 go away"), qc::test::expect("EHLO pc1.x.y"),
                                       qc::test::reply("554 go away"), qc::test::expect("HELO pc1.x.y"),
                                       qc::test::reply("554 go away")});
    smtp.Hostname = server.hostname();
    EXPECT_THROW(mime_.Execute(), EProtocolError);
    const std::string part = "--" + kBoundary;
    const std::vector<std::string> lines = messageLines(mail.lastMail().message);
    EXPECT_THAT(
        std::vector<std::string>(std::find(lines.begin(), lines.end(), std::string()) + 1, lines.end()),
        ElementsAre("", part, "Content-Type: application/octet-stream; name=\"a.txt\"",
                    "Content-Disposition: attachment; filename=\"a.txt\"",
                    "Content-Transfer-Encoding: base64", "", "YWJj", "", part, "Content-Type: text/plain",
                    "Content-Transfer-Encoding: quoted-printable", "", "Hi", "", part + "--"));
    // Compared as a set because the header also has lines this test does not care about, such as
    // the Message-ID.
    EXPECT_THAT(lines,
                ::testing::IsSupersetOf(std::vector<std::string>{
                    "MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"" + kBoundary + "\"",
                    "Content-Transfer-Encoding: 7bit"}));
    EXPECT_THAT(mail.Body, ElementsAre("Hi"));
    EXPECT_THAT(mail.Header, IsEmpty());
    EXPECT_EQ(mime_.Attachments.size(), 1u);
    EXPECT_THAT(mail.ComposedLines, IsEmpty());
}

TEST_F(Mime, BoundaryUsesTheLoopbackAddressWhenTheHostHasNone) {
    ScopedMachine unknown({.ipAddress = [] { return kLoopback; }});
    mime_.Execute();
    EXPECT_EQ(mime_.Boundary, "9466310450100007F==");
}

}  // namespace
}  // namespace qc::transport
