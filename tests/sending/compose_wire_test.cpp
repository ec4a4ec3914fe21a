// One composed mail on the wire: the dialogue against the scripted server
// (its exact command lines) and the mail as a real server (aiosmtpd) reads
// it back with Python's email package.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sending/compose_fixture.h"
#include "support/smtp_real_server.h"
#include "support/smtp_script_server.h"

namespace qc::sending {
namespace {

using qc::test::expect;
using qc::test::reply;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ComposeWireTest : public test::ComposeFixture {
protected:
    // A host whose name has no dot: the greeting names the connection's address instead.
    transport::ScopedMachine host{{.hostName = [] { return std::string("vm"); }}};

    void SetUp() override {
        ComposeFixture::SetUp();
        // Each script is one session of one mail, ended with QUIT.
        settings.values[setting::Send::KeepConnection] = "0";
        message.subjectText = "Grüße für {tn}";
        message.body = "Liebe(r) {tn},\nGrüße aus Köln.\n";
    }
    // The header lines of the mail a scripted server received.
    static std::vector<std::string> headerOf(const std::vector<std::string>& data) {
        return {data.begin(), std::find(data.begin(), data.end(), std::string())};
    }
};

TEST_F(ComposeWireTest, TheDialogueAndTheHeaderAsTheStandardsWantThem) {
    settings.values[setting::Mail::FromName] = "Smith, Ann";
    settings.values[setting::Mail::FromMail] = "ann@example.org";
    qc::test::SmtpScriptServer server(
        qc::test::acceptingDialogue("[127.0.0.1]", "ann@example.org", {"j@x.y"}));
    settings.values[setting::Mail::Server] = server.hostname();
    compose("Jörg Müller [j@x.y]");
    server.finish();
    EXPECT_THAT(server.mismatches(), IsEmpty());
    // The data's lines stand apart, in messages().
    EXPECT_THAT(server.received(), ElementsAre("EHLO [127.0.0.1]", "MAIL FROM:<ann@example.org>",
                                               "RCPT TO:<j@x.y>", "DATA", "QUIT"));
    ASSERT_EQ(server.messages().size(), 1u);
    const auto header = headerOf(server.messages()[0]);
    EXPECT_EQ(header[0], "From: \"Smith, Ann\" <ann@example.org>");
    EXPECT_EQ(header[3], "Subject: =?utf-8?B?R3LDvMOfZSBmw7xyIErDtnJnIE3DvGxsZXI=?=");
    EXPECT_EQ(header[4], "To: =?utf-8?B?SsO2cmcgTcO8bGxlcg==?= <j@x.y>");
    // The priority Normal writes no X-Priority.
    EXPECT_THAT(header, ::testing::Not(::testing::Contains(::testing::StartsWith("X-Priority"))));
    EXPECT_EQ(dir.read("Quillcast.log"), "Send: Jörg Müller <j@x.y>\r\n");
}

TEST_F(ComposeWireTest, AnAddressOutsideAsciiStopsBeforeAnyDataWhenTheServerCannotTakeIt) {
    qc::test::SmtpScriptServer server({reply("220 hi"), expect("EHLO [127.0.0.1]"), reply("250-hi"),
                                       reply("250 8BITMIME"), expect("QUIT"), reply("221 bye")});
    settings.values[setting::Mail::Server] = server.hostname();
    try {
        compose("Jörg [jörg@x.y]");
        ADD_FAILURE() << "no error";
    } catch (const transport::EAddressError& e) {
        EXPECT_STREQ(e.what(),
                     "The server cannot deliver to an address with non-ASCII characters: jörg@x.y.");
    }
    server.finish();
    EXPECT_THAT(server.mismatches(), IsEmpty());
    EXPECT_THAT(server.messages(), IsEmpty());
    EXPECT_EQ(dir.read("Quillcast.log"), "") << "a mail that failed leaves no log line";
}

// The server gets the entry's addresses, and a reader of the To field reads
// the same ones with the entry's names, whatever the names hold; a domain
// outside ASCII arrives in its ASCII form at a server that does not take UTF-8.
TEST_F(ComposeWireTest, TheServerAndAReaderOfTheHeaderGetTheEntrysAddresses) {
    const struct {
        const char* entry;
        std::vector<std::string> addresses;
        std::vector<std::string> names;
    } cases[] = {
        {"Team @ Home <t@x.y>", {"t@x.y"}, {"Team @ Home"}},
        {"Ann@Home <ann@x.y>", {"ann@x.y"}, {"Ann@Home"}},
        {"A > B <ab@x.y>", {"ab@x.y"}, {"A > B"}},
        {"Team [A] <ta@x.y>", {"ta@x.y"}, {"Team [A]"}},
        {"\"Lee, Ann\" <lee@x.y>", {"lee@x.y"}, {"Lee, Ann"}},
        {"Smith, John <j@x.y>", {"j@x.y"}, {"Smith, John"}},
        {"Sales; Berlin <sb@x.y>", {"sb@x.y"}, {"Sales; Berlin"}},
        {"Ann \"the boss\" Lee <boss@x.y>", {"boss@x.y"}, {"Ann the boss Lee"}},
        {"ann@x.y; bob@x.y", {"ann@x.y", "bob@x.y"}, {"", ""}},
        {"Ann <ann@x.y>, \"Bob; B.\" [bob@x.y]; cy@x.y",
         {"ann@x.y", "bob@x.y", "cy@x.y"},
         {"Ann", "Bob; B.", ""}},
        {"Müller [ann@müller.de]", {"ann@xn--mller-kva.de"}, {"Müller"}},
    };
    settings.values[setting::Mail::FromName] = "Sales @ Berlin";
    qc::test::RealSmtpServer server(dir.file("received"), std::size(cases));
    settings.values[setting::Mail::Server] = server.hostname();
    for (const auto& c : cases) compose(c.entry);
    ASSERT_TRUE(server.finish());
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        ++n;
        std::string envelope = "me@example.org";
        std::string addresses, names;
        for (std::size_t k = 0; k < c.addresses.size(); ++k) {
            envelope += "\n" + c.addresses[k];
            addresses += (k ? "\n" : "") + c.addresses[k];
            names += (k ? "\n" : "") + c.names[k];
        }
        EXPECT_EQ(server.read(n, "envelope"), envelope);
        EXPECT_EQ(server.read(n, "to_addresses"), addresses);
        EXPECT_EQ(server.read(n, "to_names"), names);
        EXPECT_EQ(server.read(n, "from_name"), "Sales @ Berlin");
        EXPECT_EQ(server.read(n, "defects"), "");
    }
}

TEST_F(ComposeWireTest, AnOlderFilesAttachmentNamedInWindows1252ArrivesUnderItsText) {
    // An older message file finds its attachment under the Windows-1252 bytes
    // of its name, the path the message then holds.
    const std::string onDisk =
        "Gr\xFC\xDF"
        "e.txt";
    dir.write(onDisk, "grüße");
    message.files = {dir.file(onDisk)};
    qc::test::RealSmtpServer server(dir.file("received"), 1);
    settings.values[setting::Mail::Server] = server.hostname();
    compose("ann@example.org");
    ASSERT_TRUE(server.finish());
    EXPECT_EQ(server.read(1, "part-0.name"), "Grüße.txt");
    EXPECT_EQ(server.read(1, "part-0.data"), "grüße");
}

TEST_F(ComposeWireTest, NamesAndFileNamesArriveAsTyped) {
    settings.values[setting::Mail::FromName] = "Łukasz Żółw";
    settings.values[setting::Mail::FromMail] = "l@example.pl";
    settings.values[setting::Mail::Organization] = "Müller & Söhne";
    settings.values[setting::Send::Priority] = "0";
    // Files under the UTF-8 names the file system really holds.
    dir.write("Grüße.txt", "grüße");
    dir.write("山田 \"見積\".pdf", "%PDF");
    message.files = {dir.file("Grüße.txt"), dir.file("山田 \"見積\".pdf")};
    qc::test::RealSmtpServer server(dir.file("received"), 1);
    settings.values[setting::Mail::Server] = server.hostname();
    compose("Ελένη Παπαδοπούλου <eleni@x.gr>");
    ASSERT_TRUE(server.finish());

    EXPECT_EQ(server.read(1, "from_name"), "Łukasz Żółw");
    EXPECT_EQ(server.read(1, "to"), "Ελένη Παπαδοπούλου <eleni@x.gr>");
    EXPECT_EQ(server.read(1, "subject"), "Grüße für Ελένη Παπαδοπούλου");
    EXPECT_EQ(server.read(1, "text"), "Liebe(r) Ελένη Παπαδοπούλου,\r\nGrüße aus Köln.\r\n");
    EXPECT_EQ(server.read(1, "text_charset"), "utf-8");
    EXPECT_EQ(server.read(1, "part-0.name"), "Grüße.txt");
    EXPECT_EQ(server.read(1, "part-0.data"), "grüße");
    EXPECT_EQ(server.read(1, "part-1.name"), "山田 \"見積\".pdf");
    // Python flags only the encoded fallback after the RFC 2231 file name.
    for (const auto& defect : {"message:", "From:", "To:", "Subject:", "Organization:"})
        EXPECT_EQ(server.read(1, "defects").find(defect), std::string::npos) << server.read(1, "defects");
    const std::string raw = server.read(1, "message.eml");
    EXPECT_NE(raw.find("\r\nX-Priority: 1\r\n"), std::string::npos);
    EXPECT_NE(raw.find("\r\nOrganization: =?utf-8?Q?M=C3=BCller?= & =?utf-8?B?U8O2aG5l?=\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace qc::sending
