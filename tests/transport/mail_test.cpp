/*
 * Composes mails through T_Mail and T_MailNews on a machine with a fixed clock, host name and
 * address, and checks the exact lines and the SMTP envelope. The fixture holds a complete mail
 * from Ann to Bob, and a test changes the fields it is about. Then it either delivers to a
 * scripted server on loopback and reads what arrived there, or calls composeOnly() and reads the
 * copy that lastMail() keeps after the failed delivery.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "fixed_machine.h"
#include "support/smtp_loopback.h"
#include "support/smtp_script_server.h"
#include "transport/tcpip.h"

namespace qc::transport {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// The second, a count of this run and a random part: no two mails share one,
// however many go out in a second (the older "<946631045@pc1.x.y>" was the
// same for every mail of that second).
const auto kMessageId = MatchesRegex(R"(Message-ID: <946631045\.[0-9]+\.[0-9A-F]{16}@pc1\.x\.y>)");

class Mail : public ::testing::Test {
protected:
    // Stands before the components so that it is built first and destroyed last; the expected Date
    // and Message-ID rest on its clock and host name.
    ScopedMachine machine_{test::exampleMachine()};
    T_SMTP smtp_;
    T_Mail mail_;

    // NothingHappensWithoutLinkRecipientsOrFrom calls this again between rounds, so it assigns
    // whole values and appends nothing.
    void SetUp() override {
        mail_.SMTP = &smtp_;
        mail_.From = "Ann Smith <ann@x.y>";
        mail_.Recipients = {"Bob <bob@x.y>"};
        mail_.Subject = "Hello";
        mail_.Header = {"X-Priority: 3"};
        mail_.Body = {"Hi Bob,", "bye"};
    }

    // Composes the mail and lets the delivery fail at once: the lines and the
    // envelope have been handed over by then.
    void composeOnly() {
        // Listening and closing at once yields a port number that nobody serves, so the connection
        // is refused and Execute() throws.
        std::uint16_t port = 0;
        ::close(qc::test::listenOnLoopback(port));
        smtp_.Hostname = "127.0.0.1:" + std::to_string(port);
        EXPECT_THROW(mail_.Execute(), ESocketError);
    }

    // Stops at the first empty line, which separates header from body and is left out; a message
    // without one would come back whole.
    std::vector<std::string> headerLines() const {
        const std::vector<std::string> lines = messageLines(mail_.lastMail().message);
        return {lines.begin(), std::find(lines.begin(), lines.end(), std::string())};
    }
};

TEST_F(Mail, ExampleMessageArrivesLineByLine) {
    qc::test::SmtpScriptServer server(qc::test::acceptingDialogue("pc1.x.y", "ann@x.y", {"bob@x.y"}));
    smtp_.Hostname = server.hostname();
    mail_.Execute();
    smtp_.Disconnect();
    server.finish();
    EXPECT_THAT(server.mismatches(), IsEmpty());
    ASSERT_EQ(server.messages().size(), 1u);
    EXPECT_THAT(server.messages()[0],
                ElementsAre("From: Ann Smith <ann@x.y>", kMessageId, "Date: Fri, 31 Dec 1999 09:04:05 +0100",
                            "Subject: Hello", "To: Bob <bob@x.y>", "X-Priority: 3", "", "Hi Bob,", "bye"));
    // A delivered mail leaves no working state: the composed lines are emptied and the envelope
    // sender, taken from From for this mail, is unset again. Body stays, so the mail can be sent
    // once more.
    EXPECT_THAT(mail_.ComposedLines, IsEmpty());
    EXPECT_TRUE(smtp_.EnvelopeSender.empty());
    EXPECT_THAT(mail_.Body, ElementsAre("Hi Bob,", "bye"));
}

// An entry of Recipients becomes one To line even when it lists two addresses, but the envelope
// takes addresses singly: two entries give two To lines and three recipients. The BCC address
// shows up in the envelope alone, and an empty subject still gets its line.
TEST_F(Mail, HeaderOrderWithEveryFieldSet) {
    mail_.Recipients = {"Bob <bob@x.y>", "cy@x.y, dee@x.y"};
    mail_.CC = {"Eve <eve@x.y>"};
    mail_.BCC = {"fay@x.y"};
    mail_.Sender = "office@x.y";
    mail_.References = "<1@x.y>";
    mail_.ReplyTo = "desk@x.y";
    mail_.Subject = "";
    composeOnly();
    EXPECT_THAT(
        headerLines(),
        ElementsAre("From: Ann Smith <ann@x.y>", kMessageId, "Date: Fri, 31 Dec 1999 09:04:05 +0100",
                    "Subject: ", "To: Bob <bob@x.y>", "To: cy@x.y, dee@x.y", "CC: Eve <eve@x.y>",
                    "Sender: office@x.y", "References: <1@x.y>", "Reply-To: desk@x.y", "X-Priority: 3"));
    EXPECT_THAT(mail_.lastMail().envelopeRecipients,
                ElementsAre("bob@x.y", "cy@x.y", "dee@x.y", "eve@x.y", "fay@x.y"));
    EXPECT_EQ(mail_.lastMail().envelopeSender, "office@x.y");
}

TEST_F(Mail, DisclosedRecipientsShareOnePlaceholderLine) {
    mail_.Recipients = {"a@x.y", "b@x.y", "c@x.y"};
    mail_.Disclose_Receipts = true;
    composeOnly();
    // Index 4 follows From, Message-ID, Date and Subject. X-Priority right behind it proves that
    // three recipients gave a single To line.
    EXPECT_EQ(headerLines()[4], "To: disclosed recipients list");
    EXPECT_EQ(headerLines()[5], "X-Priority: 3");
    EXPECT_THAT(mail_.lastMail().envelopeRecipients, ElementsAre("a@x.y", "b@x.y", "c@x.y"));
}

TEST_F(Mail, EnvelopeSenderIsBorrowedOnlyWhenUnset) {
    struct Case {
        const char* sender;
        const char* preset;
        const char* mailFrom;
    };
    const Case cases[] = {
        {"", "", "ann@x.y"}, {"office@x.y", "", "office@x.y"}, {"office@x.y", "Boss <boss@x.y>", "boss@x.y"}};
    for (const auto& c : cases) {
        mail_.Sender = c.sender;
        smtp_.EnvelopeSender = c.preset;
        qc::test::SmtpScriptServer server(qc::test::acceptingDialogue("pc1.x.y", c.mailFrom, {"bob@x.y"}));
        smtp_.Hostname = server.hostname();
        mail_.Execute();
        smtp_.Disconnect();
        server.finish();
        EXPECT_THAT(server.mismatches(), IsEmpty()) << c.sender << " / " << c.preset;
        EXPECT_EQ(smtp_.EnvelopeSender, c.preset) << "the SMTP component's own stays";
        EXPECT_THAT(mail_.ComposedLines, IsEmpty());
    }
}

TEST_F(Mail, AFailedDeliveryLeavesNothingForTheNextMail) {
    composeOnly();
    // Message-IDs differ from mail to mail, so they are taken out before the comparison; header or
    // body lines left over from the failed mail would still show.
    const auto first = test::withoutMessageId(messageLines(mail_.lastMail().message));
    composeOnly();
    EXPECT_EQ(test::withoutMessageId(messageLines(mail_.lastMail().message)), first);
}

TEST_F(Mail, NothingHappensWithoutLinkRecipientsOrFrom) {
    for (int missing = 0; missing < 3; ++missing) {
        SetUp();
        if (missing == 0) mail_.SMTP = nullptr;
        if (missing == 1) mail_.Recipients.clear();
        if (missing == 2) mail_.From.clear();
        // This name cannot be resolved, so a connection attempt would throw; a quiet return shows
        // that Execute() stopped before the network.
        smtp_.Hostname = "no-such-host.invalid";
        EXPECT_NO_THROW(mail_.Execute());
        EXPECT_THAT(mail_.lastMail().message.headers, IsEmpty());
    }
}

// CR and LF become one blank each: "Hi\r\nBcc" turns into "Hi  Bcc" with two blanks, while the
// lone "\n" in the recipient leaves one.
TEST_F(Mail, NoValueCanAddAHeaderLine) {
    mail_.Subject = "Hi\r\nBcc: eve@x.y";
    mail_.Recipients = {"Bob <bob@x.y>\nX-Evil: 1"};
    mail_.Header = {"X-Priority: 3\r\nX-Evil: 2"};
    composeOnly();
    EXPECT_THAT(
        headerLines(),
        ElementsAre("From: Ann Smith <ann@x.y>", kMessageId, "Date: Fri, 31 Dec 1999 09:04:05 +0100",
                    "Subject: Hi  Bcc: eve@x.y", "To: Bob <bob@x.y> X-Evil: 1", "X-Priority: 3  X-Evil: 2"));
}

TEST_F(Mail, EveryMailHasItsOwnMessageIdWithADomain) {
    struct Case {
        const char* host;
        const char* from;
        const char* domain;
    };
    const Case cases[] = {{"pc1.x.y", "Ann <ann@x.y>", "@pc1.x.y>"},
                          {"vm", "Ann Smith <ann@mail.example.org>", "@mail.example.org>"},
                          {"vm", "no address", "@[192.168.1.5]>"},
                          {"vm", "Ann <ann@localhost>", "@[192.168.1.5]>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const std::string host = c.host;
        // Replaces the host name alone; the expected second and address still come from the
        // fixture's machine.
        ScopedMachine named({.hostName = [host] { return host; }});
        std::set<std::string> ids;
        for (int mail = 0; mail < 5; ++mail) {
            T_MailNews news;
            news.From = c.from;
            news.Execute();
            const std::string& id = news.ComposedLines[1];
            EXPECT_TRUE(id.starts_with("Message-ID: <946631045.")) << id;
            EXPECT_TRUE(id.ends_with(c.domain)) << id;
            ids.insert(id);
        }
        EXPECT_EQ(ids.size(), 5u) << "five mails in one second, five Message-IDs";
    }
}

// Lines already in ComposedLines land behind Subject and before the empty line, where a T_Mail
// message has its To lines. With no delivery, the result stays in ComposedLines for the caller.
TEST_F(Mail, MessageWriterAloneOnlyComposes) {
    T_MailNews news;
    news.From = "ann@x.y";
    news.Subject = "S";
    news.Body = {"b"};
    news.ComposedLines = {"Newsgroups: x"};
    news.Execute();
    EXPECT_THAT(news.ComposedLines,
                ElementsAre("From: ann@x.y", kMessageId, "Date: Fri, 31 Dec 1999 09:04:05 +0100",
                            "Subject: S", "Newsgroups: x", "", "b"));
}

}  // namespace
}  // namespace qc::transport
