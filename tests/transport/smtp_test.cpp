/*
 * Runs the SMTP client against a scripted loopback server and checks both sides of the dialogue. A
 * script lists the lines the server expects and sends; departures are collected in mismatches()
 * and received mails in messages(). The fixture fixes the machine's host name, because the client
 * puts it into EHLO, and fillMail points a client at a server that is already listening. The usual
 * order is server, mail, Execute, Disconnect where the client may still be connected, finish, then
 * the checks. Some tests keep one client across several servers, to show what a session may leave
 * behind for the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "support/smtp_loopback.h"
#include "support/smtp_script_server.h"
#include "transport/tcpip.h"

namespace qc::transport {
namespace {

using namespace qc::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Joins script pieces in the order given. The elements of an initializer_list are const, so the
// steps are copied and a shared piece stays usable for the next row.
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
    // Sets the host name the client sees for the life of the fixture, so EHLO pc1.x.y holds on
    // whichever machine the tests run.
    ScopedMachine host_{{.hostName = [] { return std::string("pc1.x.y"); }}};
    T_SMTP smtp_;

    void prepare(const SmtpScriptServer& server) { fillMail(smtp_, server); }
};

// One row per server behaviour: what it does, and what the client meets.
struct FailureCase {
    const char* name;
    std::vector<SmtpStep> script;
    std::function<void(T_SMTP&)> expectRaised;  // null: Execute succeeds
    // Counts mails the server received through data(), accepted or not: the row that answers the
    // end of the data with 552 still has 1.
    std::size_t messagesSent;
};

// Expects the server's refusal as EProtocolError, with the text after the code as its message:
// "554 no mail service here" gives 554 and "no mail service here". An exception of another type
// passes the handler and fails the test.
void raisesProtocolError(T_SMTP& smtp, const char* text, int code) {
    try {
        smtp.Execute();
        ADD_FAILURE() << "no error";
    } catch (const EProtocolError& e) {
        EXPECT_STREQ(e.what(), text);
        EXPECT_EQ(e.ReplyCode, code);
        EXPECT_EQ(e.Protocol, "SMTP");
    }
    // The refusal must also stay in the client after the exception. Neither the 221 that answers
    // QUIT nor a connection closed after a refused EHLO may replace it.
    EXPECT_EQ(smtp.ReplyCode, code);
    EXPECT_EQ(smtp.ReplyText, text);
}

// The client converts the first three characters of a reply, so "hello there" fails as 'hel'. A
// connection that ends before the reply is read as an empty line and fails as ''.
void raisesConversionError(T_SMTP& smtp, const char* message) {
    try {
        smtp.Execute();
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

// The dialogue follows RFC 5321: EHLO (HELO only when the server refuses EHLO
// with a 5xx reply), no blank after the colon of MAIL FROM and RCPT TO, each
// RCPT reply tested, and QUIT after the end of the data. The older dialogue
// greeted with HELO, wrote "MAIL FROM: <...>", ignored RCPT replies and left
// the connection open without QUIT.
TEST_F(Smtp, ServerBehavioursMeetTheirResults) {
    const auto ehlo = std::vector<SmtpStep>{expect("EHLO pc1.x.y"), reply("250 hello")};
    const auto mailFrom = std::vector<SmtpStep>{expect("MAIL FROM:<ann@x.y>"), reply("250 ok")};
    const auto rcpt = std::vector<SmtpStep>{expect("RCPT TO:<bob@x.y>"), reply("250 ok")};
    const auto quit = std::vector<SmtpStep>{expect("QUIT"), reply("221 bye")};
    // Each script ends with the last exchange the client should make, so no DATA follows a refused
    // RCPT and no QUIT a refused end of data. For EHLO the class of the refusal decides: 500 and
    // 502 lead to HELO, 421 raises at once.
    const std::vector<FailureCase> cases = {
        // RFC 5321 3.1: after a greeting that refuses the session the client sends only QUIT.
        {"greeting 554: only QUIT",
         {reply("554 no mail service here"), expect("QUIT"), reply("221 bye")},
         [](T_SMTP& s) {
             raisesProtocolError(s, "no mail service here", 554);
             EXPECT_FALSE(s.Connected());
         },
         0},
        {"greeting 554, then the connection closed",
         {reply("554 no mail service here"), closeConnection()},
         [](T_SMTP& s) { raisesProtocolError(s, "no mail service here", 554); },
         0},
        {"multi-line replies",
         concat({{reply("220-first"), reply("220-more"), reply("220 last")},
                 {expect("EHLO pc1.x.y"), reply("250-pc2 hello"), reply("250-SIZE"), reply("250 HELP")},
                 mailFrom,
                 rcpt,
                 {expect("DATA"), reply("354"), data(), reply("250 ok")},
                 quit}),
         nullptr, 1},
        {"replies in single bytes",
         concat({{replyBytes("220 slow")},
                 {expect("EHLO pc1.x.y"), replyBytes("250 ok")},
                 mailFrom,
                 rcpt,
                 {expect("DATA"), replyBytes("354 go"), data(), replyBytes("250 done")},
                 {expect("QUIT"), replyBytes("221 bye")}}),
         nullptr, 1},
        {"EHLO refused with 5xx: HELO",
         concat({{reply("220 hi"), expect("EHLO pc1.x.y"), reply("502 command not implemented"),
                  expect("HELO pc1.x.y"), reply("250 hello")},
                 mailFrom,
                 rcpt,
                 {expect("DATA"), reply("354 go"), data(), reply("250 ok")},
                 quit}),
         nullptr, 1},
        {"EHLO and HELO refused",
         {reply("220 hi"), expect("EHLO pc1.x.y"), reply("500 what"), expect("HELO pc1.x.y"),
          reply("501 who are you")},
         [](T_SMTP& s) { raisesProtocolError(s, "who are you", 501); },
         0},
        {"EHLO refused, then the connection closed: the refusal stands",
         {reply("220 hi"), expect("EHLO pc1.x.y"), reply("554 no service here"), closeConnection()},
         [](T_SMTP& s) { raisesProtocolError(s, "no service here", 554); },
         0},
        {"EHLO refused with 4xx",
         {reply("220 hi"), expect("EHLO pc1.x.y"), reply("421 closing down")},
         [](T_SMTP& s) { raisesProtocolError(s, "closing down", 421); },
         0},
        {"MAIL FROM refused",
         concat({{reply("220 hi")}, ehlo, {expect("MAIL FROM:<ann@x.y>"), reply("553 no")}}),
         [](T_SMTP& s) { raisesProtocolError(s, "no", 553); }, 0},
        {"recipient refused: its reason, before DATA",
         concat({{reply("220 hi")},
                 ehlo,
                 mailFrom,
                 {expect("RCPT TO:<bob@x.y>"), reply("550 5.1.1 <bob@x.y>: unknown user")}}),
         [](T_SMTP& s) { raisesProtocolError(s, "5.1.1 <bob@x.y>: unknown user", 550); }, 0},
        {"DATA answered below 300",
         concat({{reply("220 hi")}, ehlo, mailFrom, rcpt, {expect("DATA"), reply("250 fine")}}),
         [](T_SMTP& s) { raisesProtocolError(s, "fine", 250); }, 0},
        {"end of data refused: no QUIT",
         concat({{reply("220 hi")},
                 ehlo,
                 mailFrom,
                 rcpt,
                 {expect("DATA"), reply("354 go"), data(), reply("552 too big")}}),
         [](T_SMTP& s) { raisesProtocolError(s, "too big", 552); }, 1},
        {"a server that closes instead of answering QUIT",
         concat(
             {{reply("220 hi")},
              ehlo,
              mailFrom,
              rcpt,
              {expect("DATA"), reply("354 go"), data(), reply("250 ok"), expect("QUIT"), closeConnection()}}),
         nullptr, 1},
        {"close right after the greeting",
         {reply("220 hi"), closeConnection()},
         [](T_SMTP& s) { raisesConversionError(s, "'' is not a valid integer value"); },
         0},
        {"a reply that is no number",
         {reply("220 hi"), expect("EHLO pc1.x.y"), reply("hello there")},
         [](T_SMTP& s) { raisesConversionError(s, "'hel' is not a valid integer value"); },
         0},
        {"a stall after EHLO",
         {reply("220 hi"), expect("EHLO pc1.x.y"), stall()},
         [](T_SMTP& s) {
             s.TransferTimeout = 100;
             EXPECT_THROW(s.Execute(), ETcpIpError);
         },
         0},
    };
    // Each row has its own server and client instead of smtp_, so no reply, extension list or open
    // connection reaches the next row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpScriptServer server(c.script);
        T_SMTP smtp;
        fillMail(smtp, server);
        if (c.expectRaised) {
            c.expectRaised(smtp);
        } else {
            smtp.Execute();
            EXPECT_FALSE(smtp.Connected()) << "closed after QUIT";
        }
        // A row whose script has no QUIT may leave the client connected. It has to close before
        // finish(), which can wait for the end of the connection.
        smtp.Disconnect();
        server.finish();
        EXPECT_THAT(server.mismatches(), IsEmpty());
        EXPECT_EQ(server.messages().size(), c.messagesSent);
        if (c.messagesSent == 1) {
            EXPECT_THAT(server.messages()[0], ElementsAre("Subject: Hi", "", "Hello"));
        }
    }
}

// Only the dialogue of a mail with a connection of its own reads an ended
// connection as the empty reply; a kept session and the connection test say
// what happened.
TEST_F(Smtp, ElsewhereAnEndedConnectionSaysSo) {
    const std::vector<std::function<void(T_SMTP&)>> uses = {
        [](T_SMTP& s) { s.openSession(); },
        [](T_SMTP& s) {
            s.KeepSession = true;
            s.Execute();
        },
    };
    for (const auto& use : uses) {
        // The same script as the row "close right after the greeting", where Execute without
        // KeepSession raises EConvertError. Here EConnectionClosed must come instead, so a caller
        // can tell a lost connection from a malformed reply.
        SmtpScriptServer server({reply("220 hi"), closeConnection()});
        T_SMTP smtp;
        fillMail(smtp, server);
        try {
            use(smtp);
            ADD_FAILURE() << "no error";
        } catch (const EConnectionClosed& e) {
            EXPECT_STREQ(e.what(), "The server closed the connection");
        }
        smtp.Disconnect();
        server.finish();
    }
}

TEST_F(Smtp, TheExtensionsOfTheEhloReplyCanBeAsked) {
    // The first line of the EHLO reply is the server's greeting, each line after it one extension.
    // The keyword auth comes in lower case and is listed as AUTH.
    SmtpScriptServer server(
        concat({{reply("220 mx ESMTP"), expect("EHLO pc1.x.y"), reply("250-mx.x.y greets you"),
                 reply("250-SIZE 35882577"), reply("250-8BITMIME"), reply("250-auth PLAIN LOGIN"),
                 reply("250-STARTTLS"), reply("250 SMTPUTF8"), expect("MAIL FROM:<ann@x.y>"), reply("250 ok"),
                 expect("RCPT TO:<bob@x.y>"), reply("250 ok"), expect("DATA"), reply("354 go"), data(),
                 reply("250 ok"), expect("QUIT"), reply("221-bye"), reply("221 really")}}));
    prepare(server);
    smtp_.Security = secNone;  // STARTTLS is only read here, not started
    smtp_.Execute();
    server.finish();
    EXPECT_THAT(server.mismatches(), IsEmpty());
    EXPECT_THAT(smtp_.Extensions.keywords(), ElementsAre("SIZE", "8BITMIME", "AUTH", "STARTTLS", "SMTPUTF8"));
    // Lookups ignore case, as for "Size" below. The name mx.x.y stands only on the greeting line
    // of the reply, so it is no extension.
    EXPECT_TRUE(smtp_.hasExtension("starttls"));
    EXPECT_FALSE(smtp_.hasExtension("PIPELINING"));
    EXPECT_FALSE(smtp_.hasExtension("mx.x.y"));
    EXPECT_THAT(smtp_.extensionParameters("AUTH"), ElementsAre("PLAIN", "LOGIN"));
    EXPECT_THAT(smtp_.extensionParameters("Size"), ElementsAre("35882577"));
    // The form before the standard, alone or beside the standard one.
    SmtpExtensions old;
    // read() takes the lines without code and without the greeting line, so the first entry
    // already counts. The = after AUTH separates keyword and parameters like a blank.
    old.read({"AUTH=LOGIN PLAIN"});
    EXPECT_THAT(old.parameters("AUTH"), ElementsAre("LOGIN", "PLAIN"));
    // A second read() starts afresh and merges both forms under one keyword; the = line adds
    // nothing new here. Had the earlier list stayed, LOGIN would stand first.
    old.read({"AUTH PLAIN LOGIN CRAM-MD5", "AUTH=LOGIN PLAIN"});
    EXPECT_THAT(old.keywords(), ElementsAre("AUTH"));
    EXPECT_THAT(old.parameters("AUTH"), ElementsAre("PLAIN", "LOGIN", "CRAM-MD5"));
    // A keyword without parameters gives an empty list, so its presence has to be asked with
    // hasExtension.
    EXPECT_THAT(smtp_.extensionParameters("8BITMIME"), IsEmpty());
    // The reply to the end of the data stays the last reply; QUIT's answer changes nothing.
    EXPECT_EQ(smtp_.ReplyCode, 250);
}

TEST_F(Smtp, HeloFallbackForgetsTheExtensionsOfAnEarlierServer) {
    const std::vector<SmtpStep> transaction = {expect("MAIL FROM:<ann@x.y>"),
                                               reply("250 ok"),
                                               expect("RCPT TO:<bob@x.y>"),
                                               reply("250 ok"),
                                               expect("DATA"),
                                               reply("354 go"),
                                               data(),
                                               reply("250 ok"),
                                               expect("QUIT"),
                                               reply("221 bye")};
    SmtpScriptServer rich(concat(
        {{reply("220 hi"), expect("EHLO pc1.x.y"), reply("250-hi"), reply("250 SMTPUTF8")}, transaction}));
    SmtpScriptServer old(concat({{reply("220 old"), expect("EHLO pc1.x.y"), reply("500 unknown"),
                                  expect("HELO pc1.x.y"), reply("250 ok")},
                                 transaction}));
    prepare(rich);
    smtp_.Execute();
    EXPECT_TRUE(smtp_.hasExtension("SMTPUTF8"));
    smtp_.Hostname = old.hostname();
    // The same client goes on to a server that knows only HELO, whose reply names no extensions.
    // The old list must be emptied, or a leftover SMTPUTF8 would let the client use a parameter
    // this server never announced.
    smtp_.Execute();
    EXPECT_FALSE(smtp_.hasExtension("SMTPUTF8"));
    EXPECT_TRUE(smtp_.Extensions.empty());
    rich.finish();
    old.finish();
    EXPECT_THAT(rich.mismatches(), IsEmpty());
    EXPECT_THAT(old.mismatches(), IsEmpty());
    EXPECT_EQ(old.messages().size(), 1u);
}

TEST_F(Smtp, TheGreetingNamesAFullyQualifiedHostOrTheLocalAddress) {
    struct Case {
        const char* host;
        const char* greeting;
    };
    // A name with a dot inside goes into the greeting, without a trailing dot. "vm" has a single
    // label, "my_pc.lan" an underscore and "" nothing, so these give way to the local address in
    // brackets, as does a host name that is itself an address.
    const Case cases[] = {{"pc1.x.y", "EHLO pc1.x.y"},
                          {"pc1.x.y.", "EHLO pc1.x.y"},
                          {"vm", "EHLO [127.0.0.1]"},
                          {"127.0.0.1", "EHLO [127.0.0.1]"},
                          {"", "EHLO [127.0.0.1]"},
                          {"my_pc.lan", "EHLO [127.0.0.1]"},
                          {"a-b.example.org", "EHLO a-b.example.org"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const std::string host = c.host;
        ScopedMachine named({.hostName = [host] { return host; }});
        // 421 is no 5xx reply, so the client does not try HELO and the script can end right after
        // the greeting under test.
        SmtpScriptServer server({reply("220 hi"), expect(c.greeting), reply("421 enough")});
        prepare(server);
        EXPECT_THROW(smtp_.Execute(), EProtocolError);
        EXPECT_EQ(smtp_.HeloName, std::string(c.greeting).substr(5));
        smtp_.Disconnect();
        server.finish();
        EXPECT_THAT(server.mismatches(), IsEmpty());
    }
}

TEST_F(Smtp, OverIpv6TheGreetingNamesTheLocalAddressAsAnIpv6Literal) {
    // A single-label name forces the fallback to the address. The literal is the tag "IPv6:"
    // followed by ::1, hence three colons in a row.
    ScopedMachine named({.hostName = [] { return std::string("vm"); }});
    SmtpScriptServer server(qc::test::onIpv6Loopback,
                            {reply("220 hi"), expect("EHLO [IPv6:::1]"), reply("421 enough")});
    prepare(server);
    EXPECT_EQ(smtp_.Hostname, server.hostname());
    EXPECT_THROW(smtp_.Execute(), EProtocolError);
    smtp_.Disconnect();
    server.finish();
    EXPECT_THAT(server.mismatches(), IsEmpty());
}

TEST_F(Smtp, AddressesOutsideAsciiNeedAServerThatAnnouncesSmtputf8) {
    const std::string jorg = "j\xC3\xB6rg@x.y";
    // Refused before any data, the session ended with QUIT: an address in the
    // envelope, or one in the header (a Reply-To), which stands as typed too;
    // a domain that IDNA refuses stands as typed.
    const std::string snowman = "ann@\xE2\x98\x83.net";
    // Each row holds recipients, message lines and the address the error must name. In the first
    // row an ASCII recipient comes before the offending one, so looking at the first is not
    // enough; the third row has the address on a continued header line, which begins with a blank.
    const std::tuple<std::vector<std::string>, std::vector<std::string>, std::string> refused[] = {
        {{"Bob <bob@x.y>", "J\xC3\xB6rg <" + jorg + ">"}, {"Subject: Hi", "", "Hello"}, jorg},
        {{"Bob <bob@x.y>"},
         {"From: Ann <ann@x.y>", "Reply-To: J\xC3\xB6rg <" + jorg + ">", "", "Hello"},
         jorg},
        {{"Bob <bob@x.y>"},
         {"From: Ann <ann@x.y>", "Reply-To: Ann,", " J\xC3\xB6rg <" + jorg + ">", "", "Hi"},
         jorg},
        {{snowman}, {"Subject: Hi", "", "Hello"}, snowman},
    };
    for (const auto& [recipients, lines, address] : refused) {
        // QUIT follows EHLO directly, so the addresses are checked before MAIL FROM goes out.
        // 8BITMIME alone does not help, since it concerns the content and not the addresses.
        SmtpScriptServer server({reply("220 hi"), expect("EHLO pc1.x.y"), reply("250-hi"),
                                 reply("250 8BITMIME"), expect("QUIT"), reply("221 bye")});
        prepare(server);
        smtp_.EnvelopeRecipients = recipients;
        smtp_.MessageLines = lines;
        try {
            smtp_.Execute();
            ADD_FAILURE() << "no error";
        } catch (const EAddressError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The server cannot deliver to an address with non-ASCII characters: " + address + ".");
        }
        EXPECT_FALSE(smtp_.Connected());
        server.finish();
        EXPECT_THAT(server.mismatches(), IsEmpty());
        EXPECT_THAT(server.messages(), IsEmpty());
    }
    {
        // The sender is ASCII; the recipient alone makes the client add SMTPUTF8 to MAIL FROM.
        // RCPT TO then carries the UTF-8 bytes as they are, without a parameter.
        SmtpScriptServer server({reply("220 hi"), expect("EHLO pc1.x.y"), reply("250-hi"),
                                 reply("250 SMTPUTF8"), expect("MAIL FROM:<ann@x.y> SMTPUTF8"),
                                 reply("250 ok"), expect("RCPT TO:<" + jorg + ">"), reply("250 ok"),
                                 expect("DATA"), reply("354 go"), data(), reply("250 ok"), expect("QUIT"),
                                 reply("221 bye")});
        prepare(server);
        smtp_.EnvelopeRecipients = {jorg};
        smtp_.Execute();
        server.finish();
        EXPECT_THAT(server.mismatches(), IsEmpty());
        EXPECT_EQ(server.messages().size(), 1u);
    }
    {
        // An ASCII mail to such a server goes without the parameter.
        SmtpScriptServer server({reply("220 hi"), expect("EHLO pc1.x.y"), reply("250-hi"),
                                 reply("250 SMTPUTF8"), expect("MAIL FROM:<ann@x.y>"), reply("250 ok"),
                                 expect("RCPT TO:<bob@x.y>"), reply("250 ok"), expect("DATA"),
                                 reply("354 go"), data(), reply("250 ok"), expect("QUIT"), reply("221 bye")});
        prepare(server);
        smtp_.Execute();
        server.finish();
        EXPECT_THAT(server.mismatches(), IsEmpty());
    }
}

TEST_F(Smtp, ReadReplyTakesCodeAndTextFromTheFirstLine) {
    struct Case {
        const char* wire;
        int code;
        const char* text;
    };
    // The text is what follows one separator after the code, so "220-a-b" keeps its second hyphen.
    // Further lines of a reply are read but not kept. A short line still counts, as "2" gives 2,
    // and a connection that ends inside a reply raises nothing.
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
        // Connect and ReadReply run here without the dialogue of Execute. smtp_ is reused, so each
        // call must overwrite both fields: "354" has to leave an empty text, not the "first" of
        // the row before.
        smtp_.Connect();
        smtp_.ReadReply();
        EXPECT_EQ(smtp_.ReplyCode, c.code);
        EXPECT_EQ(smtp_.ReplyText, c.text);
        smtp_.Disconnect();
    }
}

TEST_F(Smtp, AddressesComeFromEveryRecipientText) {
    SmtpScriptServer server(
        concat({{reply("220 hi"), expect("EHLO pc1.x.y"), reply("250 ok"), expect("MAIL FROM:<>"),
                 reply("250 ok"), expect("RCPT TO:<ann@x.y>"), reply("250 ok"), expect("RCPT TO:<bob@x.y>"),
                 reply("250 ok"), expect("RCPT TO:<cy@x.y>"), reply("251 will forward"), expect("DATA"),
                 reply("354 go"), data(), reply("250 ok"), expect("QUIT"), reply("221 bye")}}));
    prepare(server);
    // This text holds no address, so the sender goes out as <>. An empty EnvelopeSender is
    // different: with it Execute sends nothing at all.
    smtp_.EnvelopeSender = "Sales @ Berlin";
    // The first text holds two addresses, while "nobody" and "Team @ Home" hold none and are
    // passed over, so four texts give three RCPT commands. The 251 for cy counts as acceptance,
    // and DATA follows.
    smtp_.EnvelopeRecipients = {"ann@x.y, bob@x.y", "nobody", "Team @ Home", "Cy <cy@x.y>"};
    smtp_.Execute();
    server.finish();
    EXPECT_THAT(server.mismatches(), IsEmpty());
}

// An "@" in a name is the name's; a domain outside ASCII goes in its ASCII
// form, to a server that need not take UTF-8.
TEST_F(Smtp, TheEnvelopeReadsItsFieldsAsTheHeaderDoes) {
    SmtpScriptServer server(concat(
        {{reply("220 hi"), expect("EHLO pc1.x.y"), reply("250-hi"), reply("250 8BITMIME"),
          expect("MAIL FROM:<s@x.y>"), reply("250 ok")},
         {expect("RCPT TO:<t@x.y>"), reply("250 ok"), expect("RCPT TO:<ann@x.y>"), reply("250 ok"),
          expect("RCPT TO:<ann@xn--mller-kva.de>"), reply("250 ok"), expect("RCPT TO:<lee@x.y>"),
          reply("250 ok")},
         {expect("DATA"), reply("354 go"), data(), reply("250 ok"), expect("QUIT"), reply("221 bye")}}));
    prepare(server);
    smtp_.EnvelopeSender = "Sales @ Berlin <s@x.y>";
    // Three texts give four recipients: the semicolon separates addresses, the comma inside the
    // quoted "Lee, Ann" does not. The domain must be turned into its xn-- form before the check
    // for SMTPUTF8, which this server does not announce.
    smtp_.EnvelopeRecipients = {"Team @ Home <t@x.y>", "Ann@Home <ann@x.y>",
                                "ann@m\xC3\xBCller.de; \"Lee, Ann\" <lee@x.y>"};
    smtp_.Execute();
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
    // Sending must not change the caller's lines: dots doubled in place would be doubled again by
    // the next Execute.
    EXPECT_EQ(smtp_.MessageLines, lines);
    smtp_.Disconnect();
    server.finish();
    ASSERT_EQ(server.messages().size(), 1u);
    // The server keeps the lines as they came, added dots included. CR, LF and CRLF each end a
    // line inside an entry too, so "x\n.\r\ny" arrives as x, .. and y. The inner dot needs
    // doubling as well, because a line with a lone dot would end the data early.
    EXPECT_THAT(server.messages()[0],
                ElementsAre("..", "..hidden", "...", "a.", "x", "..", "y", "", "0123456789abcdef", "..long",
                            "0123456789abcdefghi", "", "0123456789abcdefg", "0123", "..456789abcdefghijkl"));
}

TEST_F(Smtp, NothingHappensWithoutRecipientsLinesOrSender) {
    SmtpScriptServer server({});
    for (int missing = 0; missing < 3; ++missing) {
        // Refilled on each pass, so exactly one of the three parts is missing. Execute then
        // returns without an error, and the count after the loop proves that no pass connected.
        prepare(server);
        if (missing == 0) smtp_.EnvelopeRecipients.clear();
        if (missing == 1) smtp_.MessageLines.clear();
        if (missing == 2) smtp_.EnvelopeSender.clear();
        smtp_.Execute();
        EXPECT_FALSE(smtp_.Connected());
    }
    EXPECT_EQ(server.connectionsAccepted(), 0);
}

TEST_F(Smtp, EveryMailIsOneSessionEndedWithQuit) {
    SmtpScriptServer server(acceptingDialogue("pc1.x.y", "ann@x.y", {"bob@x.y"}), 3);
    prepare(server);
    std::vector<std::pair<std::string, TTraceLevel>> traces;
    smtp_.OnTrace = [&](const std::string& s, TTraceLevel level) { traces.emplace_back(s, level); };
    for (int mail = 0; mail < 3; ++mail) smtp_.Execute();
    EXPECT_FALSE(smtp_.Connected());
    server.finish();
    EXPECT_EQ(server.connectionsAccepted(), 3);
    EXPECT_THAT(server.mismatches(), IsEmpty());
    EXPECT_EQ(server.messages().size(), 3u);
    std::vector<std::string> dialogue;
    // Socket traces hold IDs that change from run to run, so only commands and replies are
    // compared. One mail makes twelve entries; the lines of the message are not among them.
    for (const auto& [s, level] : traces)
        if (level != tlSocket) dialogue.push_back((level == tlCommand ? "C: " : "S: ") + s);
    EXPECT_THAT(std::vector<std::string>(dialogue.begin(), dialogue.begin() + 12),
                ElementsAre("S: 220 test ESMTP", "C: EHLO pc1.x.y", "S: 250 hello", "C: MAIL FROM:<ann@x.y>",
                            "S: 250 sender ok", "C: RCPT TO:<bob@x.y>", "S: 250 recipient ok", "C: DATA",
                            "S: 354 go ahead", "S: 250 queued", "C: QUIT", "S: 221 bye"));
}

// A connection opened before the mail is composed carries that mail's whole
// session: one connection a mail still, the dialogue unchanged. A connection
// that failed says so when the mail is sent; one that no mail used is closed
// before the next opens; a kept session opens nothing ahead.
TEST_F(Smtp, AConnectionOpenedAheadCarriesTheNextMailsSession) {
    // Three connections serve two mails: one for the first mail, one opened and replaced unused,
    // one for the second mail.
    SmtpScriptServer server(acceptingDialogue("pc1.x.y", "ann@x.y", {"bob@x.y"}), 3);
    prepare(server);
    smtp_.connectAhead();
    EXPECT_TRUE(smtp_.Connected());
    smtp_.Execute();
    EXPECT_FALSE(smtp_.Connected());
    // Opened ahead twice, as for a mail that was not sent: the first one closes unused.
    smtp_.connectAhead();
    smtp_.connectAhead();
    smtp_.Execute();
    server.finish();
    EXPECT_EQ(server.connectionsAccepted(), 3);
    EXPECT_EQ(server.messages().size(), 2u);

    smtp_.KeepSession = true;
    // With KeepSession set this opens nothing, so the steps below switch it off to open the unused
    // connection and on again before sending.
    smtp_.connectAhead();
    EXPECT_FALSE(smtp_.Connected());
    // One opened ahead and left unused does not carry a kept session, which may be for another server.
    SmtpScriptServer other(acceptingDialogue("pc1.x.y", "ann@x.y", {"bob@x.y"}));
    SmtpScriptServer unused({});
    smtp_.KeepSession = false;
    smtp_.Hostname = unused.hostname();
    smtp_.connectAhead();
    smtp_.KeepSession = true;
    smtp_.Hostname = other.hostname();
    // Execute must drop the waiting connection to unused and connect to other. The kept session
    // stays open after the mail, so endSession() has to end it before finish().
    smtp_.Execute();
    smtp_.endSession();
    other.finish();
    EXPECT_EQ(other.messages().size(), 1u);
    EXPECT_THAT(other.mismatches(), IsEmpty());
    smtp_.KeepSession = false;

    std::uint16_t port = 0;
    ::close(listenOnLoopback(port));  // a port nobody listens on
    smtp_.Hostname = "127.0.0.1:" + std::to_string(port);
    // Keeps the message of a send without connectAhead(). If nothing was raised it stays empty,
    // and the check for "Connection refused" below fails.
    std::string without;
    try {
        smtp_.Execute();
    } catch (const ESocketError& e) {
        without = e.what();
    }
    // Stands outside the try block: a failed connectAhead() raises nothing itself and leaves the
    // error to Execute, which must report it in the same words.
    smtp_.connectAhead();
    try {
        smtp_.Execute();
        ADD_FAILURE() << "no error";
    } catch (const ESocketError& e) {
        EXPECT_EQ(e.what(), without);
        EXPECT_THAT(without, ::testing::HasSubstr("Connection refused"));
    }
}

}  // namespace
}  // namespace qc::transport
