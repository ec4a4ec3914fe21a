// No injection from any outside input: whatever a subject, a setting, a list
// entry, an imported From line, an attachment's file name or a server reply
// holds, the wire carries exactly the mail's own commands, header fields and
// parts. Each case is read at the server, byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "addresses/mail_import.h"
#include "robustness/send_fixture.h"
#include "robustness/wire_reading.h"

namespace qc::robustness {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class InjectionTest : public SendFixture {
protected:
    void SetUp() override {
        SendFixture::SetUp();
        restart();
    }
    // A new job of one mail to Ann.
    void restart() {
        freshJob();
        settings.values[setting::Send::Backup] = "0";
        settings.values[setting::Program::KeepLog] = "0";
        recipients.entries = {kAnn};
    }

    // Sends to every entry through a server that accepts everything; one mail a connection.
    std::vector<WireMail> sendAll(std::vector<test::SmtpStep> script = accepting()) {
        test::SmtpScriptServer server(test::perConnection, {script});
        useServer(server);
        job->rExecuteClick();
        job.reset();  // closes the last connection, so the server has all of it
        std::vector<WireMail> mails;
        for (const auto& c : server.connections()) mails.push_back(readWire(c.bytes));
        return mails;
    }

    // The mail's own commands, header fields and parts, and nothing else.
    static void expectClean(const WireMail& m, std::size_t files = 0) {
        EXPECT_FALSE(m.bareLineEnds) << "a CR or LF outside CR LF";
        // The session greets with EHLO and ends with QUIT (RFC 5321).
        ASSERT_EQ(m.commands.size(), 5u) << ::testing::PrintToString(m.commands);
        EXPECT_EQ(m.commands[0], "EHLO pc1.test");
        EXPECT_THAT(m.commands[1], ::testing::StartsWith("MAIL FROM:<"));
        EXPECT_THAT(m.commands[2], ::testing::StartsWith("RCPT TO:<"));
        EXPECT_EQ(m.commands[3], "DATA");
        EXPECT_EQ(m.commands[4], "QUIT");
        std::vector<std::string> names;
        for (const auto& [name, value] : m.headers) names.push_back(name);
        // The priority Normal writes no X-Priority.
        for (const char* own : {"From", "Message-ID", "Date", "Subject", "To", "MIME-Version", "Content-Type",
                                "Content-Transfer-Encoding"})
            EXPECT_EQ(std::count(names.begin(), names.end(), own), 1) << own;
        for (const auto& name : names)
            EXPECT_THAT(std::string("From Message-ID Date Subject To X-Priority MIME-Version Content-Type "
                                    "Content-Transfer-Encoding Organization Sender Reply-To"),
                        HasSubstr(name))
                << "a header field the mail does not have: " << name;
        ASSERT_EQ(m.parts.size(), files + 1) << "a part the mail does not have";
        for (std::size_t i = 0; i < files; ++i) EXPECT_EQ(m.parts[i].type, "application/octet-stream");
        EXPECT_EQ(m.parts.back().type, "text/plain");
        EXPECT_TRUE(m.defects.empty()) << ::testing::PrintToString(m.defects);
    }

    static std::string header(const WireMail& m, const std::string& name) {
        for (const auto& [n, v] : m.headers)
            if (n == name) return v;
        return "<none>";
    }
};

const char* const kLineBreaks[] = {"\r\n", "\n", "\r"};

TEST_F(InjectionTest, SubjectWithLineBreaksStaysOneHeaderField) {
    for (const char* brk : kLineBreaks) {
        SCOPED_TRACE(::testing::PrintToString(std::string(brk)));
        restart();
        message.subjectText = std::string("Hello") + brk + "Bcc: eve@evil.test" + brk + brk + "body?";
        const auto mails = sendAll();
        ASSERT_EQ(mails.size(), 1u);
        expectClean(mails[0]);
        EXPECT_THAT(header(mails[0], "Subject"), HasSubstr("Bcc: eve@evil.test"));
    }
}

TEST_F(InjectionTest, SettingsValuesAddNoHeaderFieldAndNoCommand) {
    for (const char* brk : kLineBreaks) {
        SCOPED_TRACE(::testing::PrintToString(std::string(brk)));
        restart();
        const std::string b = brk;
        settings.values[setting::Mail::FromName] = "Quill" + b + "Bcc: eve@evil.test";
        settings.values[setting::Mail::Organization] = "Org" + b + "X-Injected: 1";
        settings.values[setting::Macro::ToName] = "{tn}";
        message.body = "Dear {tn}," + b + "." + b + "MAIL FROM: <eve@evil.test>";
        const auto mails = sendAll();
        ASSERT_EQ(mails.size(), 1u);
        expectClean(mails[0]);
        EXPECT_EQ(header(mails[0], "X-Injected"), "<none>");
        EXPECT_EQ(header(mails[0], "Bcc"), "<none>");
    }
}

TEST_F(InjectionTest, AnAddressWithALineBreakSendsNothing) {
    const std::pair<const char*, const char*> values[] = {
        {setting::Mail::FromMail.name, "me@example.org\r\nRCPT TO: <eve@evil.test>"},
        {setting::Mail::ReplyTo.name, "r@example.org\nBcc: eve@evil.test"},
        {setting::Mail::Sender.name, "s@example.org\rX-Injected: 2"},
        {nullptr, "Ann <ann@example.org>\r\nX-Injected: 3"},
    };
    const test::FakeSettings initial = settings;
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(value);
        restart();
        settings = initial;
        if (key)
            settings.values[key] = value;
        else
            recipients.entries = {value};
        EXPECT_THAT(sendAll(), ::testing::IsEmpty());
        ASSERT_EQ(prompts.messages().size(), 1u);
        EXPECT_THAT(prompts.messages()[0].text, HasSubstr(value));
    }
}

TEST_F(InjectionTest, BodyLinesCannotEndTheDataOrOpenAPart) {
    // The boundary is known when the clock and the address are.
    transport::ScopedMachine fixed(
        transport::Machine{[] { return std::int64_t{946631045}; }, [] { return 0; }, {}, {}});
    const std::string boundary = "--9466310450100007F==";
    message.body = ".\nRCPT TO: <eve@evil.test>\n..\n" + boundary +
                   "\nContent-Type: text/html\n\n<b>x</b>\n" + boundary + "--\nafter";
    const auto mails = sendAll();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_THAT(header(mails[0], "Content-Type"), HasSubstr(boundary.substr(2)));
    expectClean(mails[0]);
    EXPECT_THAT(mails[0].parts.back().payload, HasSubstr("RCPT TO: <eve@evil.test>"));
    EXPECT_THAT(mails[0].parts.back().payload, HasSubstr("after"));
}

TEST_F(InjectionTest, ListEntriesAndImportedFromLinesAddNothing) {
    // What a group or recipient file line could hold, and what an import takes from saved mail.
    const std::string savedMail =
        "From: Eve <eve@evil.test>\rBcc: x@evil.test\r\n"
        "from: \"Mallory\\\" <m@evil.test>\nX-Injected: 1\n"
        "FROM: Trent <t@evil.test>;\r\n";
    recipients.entries = addresses::fromLineEntries(savedMail);
    std::sort(recipients.entries.begin(), recipients.entries.end());
    const std::size_t count = recipients.entries.size();
    const auto mails = sendAll();
    ASSERT_EQ(mails.size(), count);
    for (const auto& m : mails) {
        expectClean(m);
        EXPECT_EQ(header(m, "X-Injected"), "<none>");
        EXPECT_EQ(header(m, "Bcc"), "<none>");
    }
}

TEST_F(InjectionTest, AttachmentFileNamesStayInsideTheirParameter) {
    // A backslash is a character of a file name, which goes whole.
    const std::vector<std::string> names = {
        "say \"hi\" \"\".txt",
        "C:\\dir\\a\"b\\\"c\".txt",
        "line\r\nContent-Type: image\r\n\r\n--x.txt",
        "lone\rcr\nlf \"--\".txt",
    };
    for (const auto& name : names) {
        std::ofstream(dir.file(name), std::ios::binary) << "file bytes of " << name;
        message.files.push_back(dir.file(name));
    }
    const auto mails = sendAll();
    ASSERT_EQ(mails.size(), 1u);
    expectClean(mails[0], names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string shown = names[i];
        std::replace(shown.begin(), shown.end(), '\r', ' ');
        std::replace(shown.begin(), shown.end(), '\n', ' ');
        EXPECT_TRUE(mails[0].parts[i].hasFilename);
        EXPECT_EQ(mails[0].parts[i].filename, shown);
        EXPECT_EQ(mails[0].parts[i].payload, "file bytes of " + names[i]);
        EXPECT_EQ(mails[0].parts[i].headers.size(), 3u) << "Content-Type, -Disposition, -Transfer-Encoding";
    }
}

TEST_F(InjectionTest, ServerRepliesAreNeverEchoedAsCommands) {
    std::vector<test::SmtpStep> script = {
        test::reply("220-MAIL FROM: <eve@evil.test>\r\n220-RCPT TO: <eve@evil.test>\r\n220 ready"),
        anyLine(),
        test::reply("250-DATA\r\n250 QUIT"),
        anyLine(),
        test::reply("250 ok RCPT TO: <eve@evil.test>"),
        anyLine(),
        test::reply("251 forwarding to <eve@evil.test>"),
        anyLine(),
        test::reply("354 end with <CRLF>.<CRLF>"),
        test::data(),
        test::reply("250 queued as RCPT TO: <eve@evil.test>")};
    const auto mails = sendAll(script);
    ASSERT_EQ(mails.size(), 1u);
    expectClean(mails[0]);
    for (const auto& c : mails[0].commands) EXPECT_THAT(c, Not(HasSubstr("evil")));
}

}  // namespace
}  // namespace qc::robustness
