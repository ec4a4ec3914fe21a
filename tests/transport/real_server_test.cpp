// One mail to a real SMTP server, read back by a real MIME parser.
#include <gtest/gtest.h>

#include "support/smtp_real_server.h"
#include "support/temp_dir.h"
#include "transport/tcpip.h"

namespace qc::transport {
namespace {

std::string join(const std::vector<std::string>& lines, const std::string& end) {
    std::string all;
    for (const auto& line : lines) all += line + end;
    return all;
}

TEST(RealServer, TextAndAttachmentsDecodeByteForByte) {
    qc::test::TempDir dir;
    std::string binary;
    for (int i = 0; i < 100007; ++i) binary += static_cast<char>((i * 7 + i / 256) & 255);
    const std::string oddName =
        "Gr\xFC\xDF"
        "e \"1\".bin";
    dir.write("data.bin", binary);
    dir.write("empty.txt", "");
    dir.write(oddName, "\xE4\xF6\xFC\r\n.\r\n");

    T_SMTP smtp;
    T_Mail mail;
    T_Mime mime;
    mail.SMTP = &smtp;
    mime.Mail = &mail;
    mail.From = "J\xF6rg M\xFCller <joerg@x.y>";
    mail.Recipients = {"Bob \xC4gidius <bob@x.y>"};
    mail.Subject =
        "Gr\xFC\xDF"
        "e aus K\xF6ln \x96 ein sehr langer Betreff mit \xC4rger, der gefaltet werden muss";
    mail.Header = {"X-Priority: 3", "Organization: M\xFCller & S\xF6hne"};
    mail.Body = {"Hi Bob,",
                 "Gr\xFC\xDF"
                 "e",
                 ".",
                 ".hidden",
                 "trailing space ",
                 "tab\t",
                 "a=b",
                 "",
                 std::string(150, 'x') + "\xE9" + std::string(150, '=') + " end",
                 "\x80\x9F\xFF"};
    mime.AddAttachment(dir.file("data.bin"));
    mime.AddAttachment(dir.file("empty.txt"));
    mime.AddAttachment(dir.file(oddName));

    qc::test::RealSmtpServer server(dir.file("received"), 1);
    smtp.Hostname = server.hostname();
    mime.Execute();
    smtp.Disconnect();
    ASSERT_TRUE(server.finish());

    EXPECT_EQ(server.read(1, "envelope"), "joerg@x.y\nbob@x.y");
    EXPECT_EQ(server.read(1, "subject"), mail.Subject);
    EXPECT_EQ(server.read(1, "from_name"), "J\xF6rg M\xFCller");
    EXPECT_EQ(server.read(1, "to"), "Bob \xC4gidius <bob@x.y>");
    EXPECT_EQ(server.read(1, "text"), join(mail.Body, "\r\n"));
    EXPECT_EQ(server.read(1, "text_charset"), "windows-1252");
    EXPECT_EQ(server.read(1, "part-0.name"), "data.bin");
    EXPECT_EQ(server.read(1, "part-0.data"), binary);
    EXPECT_EQ(server.read(1, "part-1.name"), "empty.txt");
    EXPECT_EQ(server.read(1, "part-1.data"), "");
    EXPECT_EQ(server.read(1, "part-2.name"), oddName);
    EXPECT_EQ(server.read(1, "part-2.data"), "\xE4\xF6\xFC\r\n.\r\n");
    const std::string raw = server.read(1, "message.eml");
    EXPECT_NE(raw.find("Organization: =?windows-1252?Q?M=FCller?= & =?windows-1252?Q?S=F6hne?="),
              std::string::npos);
    for (char c : raw) ASSERT_LT(static_cast<unsigned char>(c), 128) << "8-bit byte on the wire";
}

}  // namespace
}  // namespace qc::transport
