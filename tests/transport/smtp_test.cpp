#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "support/smtp_script_server.h"
#include "transport/tcpip.h"

namespace qc::transport {
namespace {

using namespace qc::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<SmtpStep> concat(std::initializer_list<std::vector<SmtpStep>> parts) {
    std::vector<SmtpStep> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

void fillMail(T_SMTP& smtp, const SmtpScriptServer& server) {
    smtp.Hostname = server.hostname();
    smtp.EnvelopeSender = "Ann Smith <ann@x.y>";
    smtp.EnvelopeRecipients = {"Bob <bob@x.y>"};
    smtp.MessageLines = {"Subject: Hi", "", "Hello"};
}

class Smtp : public ::testing::Test {
protected:
    ScopedMachine host_{{.hostName = [] { return std::string("pc1.x.y"); }}};
    T_SMTP smtp_;

    void prepare(const SmtpScriptServer& server) { fillMail(smtp_, server); }
};

// One row per server behaviour: what it does, and what the client meets.
struct FailureCase {
    const char* name;
    std::vector<SmtpStep> script;
    std::function<void(T_SMTP&)> expectRaised;  // null: Execute succeeds
    std::size_t messagesSent;
};

void raisesProtocolError(T_SMTP& smtp, const char* text, int code) {
    try {
        smtp.Execute();
        ADD_FAILURE() << "no error";
    } catch (const EProtocolError& e) {
        EXPECT_STREQ(e.what(), text);
        EXPECT_EQ(e.ReplyCode, code);
        EXPECT_EQ(e.Protocol, "SMTP");
    }
    EXPECT_EQ(smtp.ReplyCode, code);
    EXPECT_EQ(smtp.ReplyText, text);
}

void raisesConversionError(T_SMTP& smtp, const char* message) {
    try {
        smtp.Execute();
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

TEST_F(Smtp, ServerBehavioursMeetTheirResults) {
    const auto helo = std::vector<SmtpStep>{expect("EHLO pc1.x.y"), reply("250 hello")};
    const auto mailFrom = std::vector<SmtpStep>{expect("MAIL FROM: <ann@x.y>"), reply("250 ok")};
    const auto rcpt = std::vector<SmtpStep>{expect("RCPT TO: <bob@x.y>"), reply("250 ok")};
    auto greeting554 = acceptingDialogue("pc1.x.y", "ann@x.y", {"bob@x.y"});
    greeting554.front() = reply("554 busy");
    const std::vector<FailureCase> cases = {
        {"greeting 554 does not stop the dialogue", greeting554, nullptr, 1},
        {"multi-line replies",
         concat({{reply("220-first"), reply("220-more"), reply("220 last")},
                 {expect("EHLO pc1.x.y"), reply("250-pc2 hello"), reply("250-SIZE"), reply("250 HELP")},
                 mailFrom,
                 rcpt,
                 {expect("DATA"), reply("354"), data(), reply("250 ok")}}),
         nullptr, 1},
        {"replies in single bytes",
         concat({{replyBytes("220 slow")},
                 {expect("EHLO pc1.x.y"), replyBytes("250 ok")},
                 mailFrom,
                 rcpt,
                 {expect("DATA"), replyBytes("354 go"), data(), replyBytes("250 done")}}),
         nullptr, 1},
        {"HELO refused",
         concat({{reply("220 hi"), expect("EHLO pc1.x.y"), reply("500 what"), expect("HELO pc1.x.y"),
                  reply("501 who are you")}}),
         [](T_SMTP& s) { raisesProtocolError(s, "who are you", 501); }, 0},
        {"MAIL FROM refused",
         concat({{reply("220 hi")}, helo, {expect("MAIL FROM: <ann@x.y>"), reply("553 no")}}),
         [](T_SMTP& s) { raisesProtocolError(s, "no", 553); }, 0},
        {"recipient refused, then DATA refused",
         concat({{reply("220 hi")},
                 helo,
                 mailFrom,
                 {expect("RCPT TO: <bob@x.y>"), reply("550 unknown user"), expect("DATA"),
                  reply("554 no valid recipients")}}),
         [](T_SMTP& s) { raisesProtocolError(s, "no valid recipients", 554); }, 0},
        {"DATA answered below 300",
         concat({{reply("220 hi")}, helo, mailFrom, rcpt, {expect("DATA"), reply("250 fine")}}),
         [](T_SMTP& s) { raisesProtocolError(s, "fine", 250); }, 0},
        {"end of data refused",
         concat({{reply("220 hi")},
                 helo,
                 mailFrom,
                 rcpt,
                 {expect("DATA"), reply("354 go"), data(), reply("552 too big")}}),
         [](T_SMTP& s) { raisesProtocolError(s, "too big", 552); }, 1},
        {"close right after the greeting",
         {reply("220 hi"), closeConnection()},
         [](T_SMTP& s) { raisesConversionError(s, "'' is not a valid integer value"); },
         0},
        {"a reply that is no number",
         {reply("220 hi"), expect("EHLO pc1.x.y"), reply("hello there")},
         [](T_SMTP& s) { raisesConversionError(s, "'hel' is not a valid integer value"); },
         0},
        {"a stall after HELO",
         {reply("220 hi"), expect("EHLO pc1.x.y"), stall()},
         [](T_SMTP& s) {
             s.TransferTimeout = 100;
             EXPECT_THROW(s.Execute(), ETcpIpError);
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpScriptServer server(c.script);
        T_SMTP smtp;
        fillMail(smtp, server);
        if (c.expectRaised)
            c.expectRaised(smtp);
        else
            smtp.Execute();
        smtp.Disconnect();
        server.finish();
        EXPECT_THAT(server.mismatches(), IsEmpty());
        EXPECT_EQ(server.messages().size(), c.messagesSent);
        if (c.messagesSent == 1) {
            EXPECT_THAT(server.messages()[0], ElementsAre("Subject: Hi", "", "Hello"));
        }
    }
}

TEST_F(Smtp, ReadReplyTakesCodeAndTextFromTheFirstLine) {
    struct Case {
        const char* wire;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"250-first\r\n250 second\r\n251 next reply\r\n", 250, "first"},
        {"354\r\n", 354, ""},
        {"250 OK\r\n", 250, "OK"},
        {"2\r\n", 2, ""},
        {"220-a-b\r\n220-c\r\n220 d\r\n", 220, "a-b"},
        {"220-open\r\n220-more", 220, "open"},  // the connection ends inside the reply
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire);
        SmtpScriptServer server({raw(c.wire), closeConnection()});
        smtp_.Hostname = server.hostname();
        smtp_.Connect();
        smtp_.ReadReply();
        EXPECT_EQ(smtp_.ReplyCode, c.code);
        EXPECT_EQ(smtp_.ReplyText, c.text);
        smtp_.Disconnect();
    }
}

TEST_F(Smtp, AddressesComeFromEveryRecipientText) {
    SmtpScriptServer server(
        concat({{reply("220 hi"), expect("EHLO pc1.x.y"), reply("250 ok"), expect("MAIL FROM: <>"),
                 reply("250 ok"), expect("RCPT TO: <ann@x.y>"), reply("250 ok"), expect("RCPT TO: <bob@x.y>"),
                 reply("250 ok"), expect("RCPT TO: <cy@x.y>"), reply("550 no"), expect("DATA"),
                 reply("354 go"), data(), reply("250 ok")}}));
    prepare(server);
    smtp_.EnvelopeSender = "no address";
    smtp_.EnvelopeRecipients = {"ann@x.y, bob@x.y", "nobody", "Cy <cy@x.y>"};
    smtp_.Execute();
    EXPECT_TRUE(smtp_.Connected());
    smtp_.Disconnect();
    server.finish();
    EXPECT_THAT(server.mismatches(), IsEmpty());
}

TEST_F(Smtp, DottedLinesReachTheServerAsWritten) {
    SmtpScriptServer server(acceptingDialogue("pc1.x.y", "ann@x.y", {"bob@x.y"}));
    prepare(server);
    // Line breaks early, late and past the first eight bytes of a long line.
    const std::vector<std::string> lines = {".",
                                            ".hidden",
                                            "..",
                                            "a.",
                                            "x\n.\r\ny",
                                            "",
                                            "0123456789abcdef\r.long",
                                            "0123456789abcdefghi\n",
                                            "0123456789abcdefg",
                                            "0123\n.456789abcdefghijkl"};
    smtp_.MessageLines = lines;
    smtp_.Execute();
    EXPECT_EQ(smtp_.MessageLines, lines);
    smtp_.Disconnect();
    server.finish();
    ASSERT_EQ(server.messages().size(), 1u);
    EXPECT_THAT(server.messages()[0],
                ElementsAre("..", "..hidden", "...", "a.", "x", "..", "y", "", "0123456789abcdef", "..long",
                            "0123456789abcdefghi", "", "0123456789abcdefg", "0123", "..456789abcdefghijkl"));
}

TEST_F(Smtp, NothingHappensWithoutRecipientsLinesOrSender) {
    SmtpScriptServer server({});
    for (int missing = 0; missing < 3; ++missing) {
        prepare(server);
        if (missing == 0) smtp_.EnvelopeRecipients.clear();
        if (missing == 1) smtp_.MessageLines.clear();
        if (missing == 2) smtp_.EnvelopeSender.clear();
        smtp_.Execute();
        EXPECT_FALSE(smtp_.Connected());
    }
    EXPECT_EQ(server.connectionsAccepted(), 0);
}

TEST_F(Smtp, EveryMailOpensANewConnectionThatStaysOpen) {
    SmtpScriptServer server(acceptingDialogue("pc1.x.y", "ann@x.y", {"bob@x.y"}), 3);
    prepare(server);
    std::vector<std::pair<std::string, TTraceLevel>> traces;
    smtp_.OnTrace = [&](const std::string& s, TTraceLevel level) { traces.emplace_back(s, level); };
    for (int mail = 0; mail < 3; ++mail) smtp_.Execute();
    EXPECT_TRUE(smtp_.Connected());
    EXPECT_EQ(server.connectionsAccepted(), 3);
    smtp_.Disconnect();
    server.finish();
    EXPECT_THAT(server.mismatches(), IsEmpty());  // no QUIT, nothing after the data
    EXPECT_EQ(server.messages().size(), 3u);
    std::vector<std::string> dialogue;
    for (const auto& [s, level] : traces)
        if (level != tlSocket) dialogue.push_back((level == tlCommand ? "C: " : "S: ") + s);
    EXPECT_THAT(std::vector<std::string>(dialogue.begin(), dialogue.begin() + 10),
                ElementsAre("S: 220 test ESMTP", "C: EHLO pc1.x.y", "S: 250 hello", "C: MAIL FROM: <ann@x.y>",
                            "S: 250 sender ok", "C: RCPT TO: <bob@x.y>", "S: 250 recipient ok", "C: DATA",
                            "S: 354 go ahead", "S: 250 queued"));
}

}  // namespace
}  // namespace qc::transport
