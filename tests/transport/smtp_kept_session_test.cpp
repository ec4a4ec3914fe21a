// Many mails over one SMTP session, and PIPELINING: the exact commands a
// scripted server receives, how a refusal, a 421 and a closed session are met,
// and that no mail is lost or sent twice on the way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/smtp_script_server.h"
#include "transport/tcpip.h"

namespace qc::transport {
namespace {

using namespace qc::test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using Steps = std::vector<SmtpStep>;

// The EHLO name is the one the fixture's host_ gives the machine; change both together. This
// server announces no PIPELINING, so the client has to wait for each reply.
const Steps kGreeting{reply("220 test ESMTP"), expect("EHLO pc1.x.y"), reply("250 hello")};
const Steps kPipeliningGreeting{reply("220 test ESMTP"), expect("EHLO pc1.x.y"), reply("250-hello"),
                                reply("250 PIPELINING")};

// One accepted transaction to the recipient, lock-step.
Steps mailTo(const std::string& to) {
    return {expect("MAIL FROM:<ann@x.y>"),
            reply("250 ok"),
            expect("RCPT TO:<" + to + ">"),
            reply("250 ok"),
            expect("DATA"),
            reply("354 go"),
            data(),
            reply("250 queued")};
}

// A script that ends with this demands a proper goodbye: a client that merely closed the
// connection would leave QUIT as a mismatch.
const Steps kQuit{expect("QUIT"), reply("221 bye")};

class KeptSession : public ::testing::Test {
protected:
    ScopedMachine host_{{.hostName = [] { return std::string("pc1.x.y"); }}};
    T_SMTP smtp;

    // The sender carries a display name, but the scripts expect MAIL FROM with the bare address.
    // Every test built on this fixture starts with a kept session unless it changes that itself.
    void SetUp() override {
        smtp.KeepSession = true;
        smtp.EnvelopeSender = "Ann Smith <ann@x.y>";
        smtp.MessageLines = {"Subject: Hi", "", "Hello"};
        // A client that waits where it should not meets the script's wait as a time-out.
        smtp.TransferTimeout = 5000;
    }
    void send(const SmtpScriptServer& server, const std::string& to) {
        smtp.Hostname = server.hostname();
        smtp.EnvelopeRecipients = {to};
        smtp.Execute();
    }
    // The recipients whose data reached its end on each connection, in order
    // (whether the server then took the mail is the script's reply).
    static std::vector<std::vector<std::string>> dataEndedPerConnection(const SmtpScriptServer& server) {
        std::vector<std::vector<std::string>> all;
        // One list for each connection, in the order they were accepted. A connection on which no
        // data ended adds an empty list, so that a list's position still tells which connection it
        // belongs to.
        for (const SmtpConnection& c : server.connections()) {
            std::vector<std::string> to;
            std::size_t at = 0;
            while ((at = c.bytes.find("RCPT TO:<", at)) != std::string::npos) {
                // Steps over the 9 characters of "RCPT TO:<", which leaves at on the address
                // itself; the next search then starts behind this match and the loop moves on.
                at += 9;
                const std::size_t end = c.bytes.find('>', at);
                // Its data ended when a "." line follows before the next MAIL.
                const std::size_t next = c.bytes.find("MAIL FROM", at);
                const std::size_t dot = c.bytes.find("\r\n.\r\n", at);
                // Take a refused mail to a, then RSET, then a complete mail to b. For a the next
                // MAIL FROM comes before the first "." line, so a is left out; for b no MAIL FROM
                // follows, so its "." counts. A refused mail is thus not credited with the end of
                // a later one.
                if (dot != std::string::npos && (next == std::string::npos || dot < next))
                    to.push_back(c.bytes.substr(at, end - at));
            }
            all.push_back(to);
        }
        return all;
    }
};

TEST_F(KeptSession, ThreeMailsFollowEachOtherOnOneConnectionAndEndWithQuit) {
    SmtpScriptServer server(kGreeting + mailTo("a@x.y") + mailTo("b@x.y") + mailTo("c@x.y") + kQuit);
    for (const char* to : {"a@x.y", "b@x.y", "c@x.y"}) send(server, to);
    EXPECT_TRUE(smtp.sessionOpen());
    smtp.endSession();
    EXPECT_FALSE(smtp.Connected());
    server.finish();
    EXPECT_THAT(server.mismatches(), IsEmpty());
    EXPECT_EQ(server.connectionsAccepted(), 1);
    std::vector<std::string> commands;
    // received() also holds the lines of the messages. Those with a colon pass the first test, so
    // Subject is sorted out by the second; "Hello", the blank line and the final "." pass neither.
    // What remains is the commands, with a single EHLO for three mails.
    for (const std::string& line : server.received())
        if (line.find(':') != std::string::npos || line == "DATA" || line == "QUIT" ||
            line.starts_with("EHLO"))
            if (!line.starts_with("Subject")) commands.push_back(line);
    EXPECT_THAT(commands, ElementsAre("EHLO pc1.x.y", "MAIL FROM:<ann@x.y>", "RCPT TO:<a@x.y>", "DATA",
                                      "MAIL FROM:<ann@x.y>", "RCPT TO:<b@x.y>", "DATA", "MAIL FROM:<ann@x.y>",
                                      "RCPT TO:<c@x.y>", "DATA", "QUIT"));
}

TEST_F(KeptSession, ARefusedRecipientIsResetBeforeTheNextMail) {
    // MAIL FROM was accepted, so the transaction is still open after the refusal; a second MAIL
    // FROM without RSET would meet a server in the middle of a mail.
    SmtpScriptServer server(kGreeting +
                            Steps{expect("MAIL FROM:<ann@x.y>"), reply("250 ok"),
                                  expect("RCPT TO:<gone@x.y>"), reply("550 5.1.1 unknown user"),
                                  expect("RSET"), reply("250 reset")} +
                            mailTo("b@x.y") + kQuit);
    try {
        send(server, "gone@x.y");
        ADD_FAILURE() << "no error";
    } catch (const EProtocolError& e) {
        // The reply is split: the code goes to ReplyCode and the message keeps only the text
        // behind it, with the enhanced status code 5.1.1 still in it.
        EXPECT_STREQ(e.what(), "5.1.1 unknown user");
        EXPECT_EQ(e.ReplyCode, 550);
    }
    EXPECT_TRUE(smtp.sessionOpen()) << "a refusal leaves the session usable";
    send(server, "b@x.y");
    smtp.endSession();
    server.finish();
    EXPECT_THAT(server.mismatches(), IsEmpty());
    EXPECT_EQ(server.connectionsAccepted(), 1);
}

// A mail withdrawn before its data: nothing of it is taken. On a kept
// session the next mail follows after RSET; with a session of its own, the
// mail's session ends with QUIT.
TEST_F(KeptSession, AMailWithdrawnBeforeItsDataLeavesNothingTaken) {
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "session kept" : "a session a mail");
        smtp.KeepSession = kept;
        const Steps withdrawn{expect("MAIL FROM:<ann@x.y>"), reply("250 ok"), expect("RCPT TO:<a@x.y>"),
                              reply("250 ok")};
        // With perConnection each script serves one connection. A kept session needs a single
        // script that goes on after RSET; without one the first script ends in QUIT and a second
        // connection has to greet again.
        SmtpScriptServer server(
            perConnection,
            kept ? std::vector<Steps>{kGreeting + withdrawn + Steps{expect("RSET"), reply("250 reset")} +
                                      mailTo("b@x.y") + kQuit}
                 : std::vector<Steps>{kGreeting + withdrawn + kQuit, kGreeting + mailTo("b@x.y") + kQuit});
        smtp.MayGoOn = [&] { return smtp.EnvelopeRecipients.front() != "a@x.y"; };
        EXPECT_THROW(send(server, "a@x.y"), EMailWithdrawn);
        EXPECT_EQ(smtp.sessionOpen(), kept);
        send(server, "b@x.y");
        smtp.endSession();
        EXPECT_THAT(server.mismatches(), IsEmpty());
        using Ended = std::vector<std::vector<std::string>>;
        // The first of two connections counts too, with an empty list: it was used, but no data
        // ended on it.
        const Ended expected = kept ? Ended{{"b@x.y"}} : Ended{{}, {"b@x.y"}};
        EXPECT_EQ(dataEndedPerConnection(server), expected);
        smtp.MayGoOn = nullptr;
    }
}

// One row per way a kept session ends under a job of three mails: the
// scripts of the connections, and the mails each connection's server took.
TEST_F(KeptSession, ASessionThatEndsLosesNoMailAndSendsNoneTwice) {
    struct Case {
        const char* name;
        std::vector<Steps> scripts;
        std::vector<std::vector<std::string>> dataEnded;
        int failingMail;  // 0: none fails
    };
    const Steps closing421{expect("MAIL FROM:<ann@x.y>"), reply("421 4.7.0 too many mails, closing"),
                           closeConnection()};
    const std::vector<Case> cases = {
        {"421 to the second MAIL FROM: it goes once more over a new connection",
         {kGreeting + mailTo("a@x.y") + closing421, kGreeting + mailTo("b@x.y") + mailTo("c@x.y") + kQuit},
         {{"a@x.y"}, {"b@x.y", "c@x.y"}},
         0},
        {"421 with the connection left open: QUIT, and the mail goes over a new connection",
         {kGreeting + mailTo("a@x.y") + Steps{expect("MAIL FROM:<ann@x.y>"), reply("421 4.7.0 closing")} +
              kQuit,
          kGreeting + mailTo("b@x.y") + mailTo("c@x.y") + kQuit},
         {{"a@x.y"}, {"b@x.y", "c@x.y"}},
         0},
        {"421 to the end of the second mail's data: not taken, sent again",
         {kGreeting + mailTo("a@x.y") +
              Steps{expect("MAIL FROM:<ann@x.y>"), reply("250 ok"), expect("RCPT TO:<b@x.y>"),
                    reply("250 ok"), expect("DATA"), reply("354 go"), data(), reply("421 shutting down"),
                    closeConnection()},
          kGreeting + mailTo("b@x.y") + mailTo("c@x.y") + kQuit},
         {{"a@x.y", "b@x.y"}, {"b@x.y", "c@x.y"}},
         0},
        {"the server closed the idle session: the next mail opens a new one",
         {kGreeting + mailTo("a@x.y") + Steps{closeConnection()},
          kGreeting + mailTo("b@x.y") + mailTo("c@x.y") + kQuit},
         {{"a@x.y"}, {"b@x.y", "c@x.y"}},
         0},
        {"the connection ends after the data's end: the mail may be taken, so it halts",
         {kGreeting + mailTo("a@x.y") +
              Steps{expect("MAIL FROM:<ann@x.y>"), reply("250 ok"), expect("RCPT TO:<b@x.y>"),
                    reply("250 ok"), expect("DATA"), reply("354 go"), data(), closeConnection()},
          kGreeting + mailTo("c@x.y") + kQuit},
         {{"a@x.y", "b@x.y"}, {"c@x.y"}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpScriptServer server(perConnection, c.scripts);
        int mail = 0;
        for (const char* to : {"a@x.y", "b@x.y", "c@x.y"}) {
            ++mail;
            if (mail == c.failingMail) {
                EXPECT_ANY_THROW(send(server, to));
                EXPECT_FALSE(smtp.sessionOpen());
            } else {
                send(server, to);
            }
        }
        smtp.endSession();
        EXPECT_THAT(server.mismatches(), IsEmpty());
        const auto ended = dataEndedPerConnection(server);
        EXPECT_EQ(std::vector(ended.begin(), ended.begin() + std::min(ended.size(), c.dataEnded.size())),
                  c.dataEnded);
    }
}

TEST_F(KeptSession, AfterMailsPerSessionMailsANewConnectionIsOpened) {
    smtp.MailsPerSession = 2;
    SmtpScriptServer server(perConnection, {kGreeting + mailTo("a@x.y") + mailTo("b@x.y") + kQuit,
                                            kGreeting + mailTo("c@x.y") + kQuit});
    for (const char* to : {"a@x.y", "b@x.y", "c@x.y"}) send(server, to);
    smtp.endSession();
    EXPECT_THAT(server.mismatches(), IsEmpty());
    EXPECT_EQ(dataEndedPerConnection(server),
              (std::vector<std::vector<std::string>>{{"a@x.y", "b@x.y"}, {"c@x.y"}}));
}

TEST_F(KeptSession, AnotherServerGetsASessionOfItsOwn) {
    // Both servers run at the same time, and the client holds one session. The switch to the
    // second host must end the first session with QUIT, which the first script waits for.
    SmtpScriptServer first(kGreeting + mailTo("a@x.y") + kQuit), second(kGreeting + mailTo("b@x.y") + kQuit);
    send(first, "a@x.y");
    send(second, "b@x.y");
    smtp.endSession();
    first.finish();
    second.finish();
    EXPECT_THAT(first.mismatches(), IsEmpty());
    EXPECT_THAT(second.mismatches(), IsEmpty());
}

// With PIPELINING announced MAIL FROM, RCPT TO and DATA go as one group: the
// script reads all three before it answers, so a client that waited between
// them would time out. The replies come in pieces and together.
TEST_F(KeptSession, PipeliningSendsTheEnvelopeAsOneGroupAndReadsTheRepliesInOrder) {
    const Steps group{expect("MAIL FROM:<ann@x.y>"), expect("RCPT TO:<a@x.y>"), expect("DATA")};
    // The pieces break inside a reply and join two in one: "250 rc" and "pt ok" are one reply, and
    // the 354 begins in the same piece and ends in the next. The client must cut the replies at
    // line ends and not at reads. For the second mail all three come at once.
    SmtpScriptServer server(kPipeliningGreeting + group +
                            Steps{raw("250 sender ok\r\n250 rc"), raw("pt ok\r\n354 go"), raw(" ahead\r\n"),
                                  data(), reply("250 queued")} +
                            Steps{expect("MAIL FROM:<ann@x.y>"), expect("RCPT TO:<b@x.y>"), expect("DATA"),
                                  raw("250 ok\r\n250 ok\r\n354 go\r\n"), data(), reply("250 queued")} +
                            kQuit);
    send(server, "a@x.y");
    send(server, "b@x.y");
    smtp.endSession();
    server.finish();
    EXPECT_THAT(server.mismatches(), IsEmpty());
    EXPECT_EQ(server.messages().size(), 2u);
}

TEST_F(KeptSession, ARefusalInTheMiddleOfAGroupIsTheMailsErrorAndTheNextMailFollows) {
    // All three commands are already on their way when the 550 comes, so DATA is answered too. The
    // client has to read that 554 before it sends RSET, or it would take it for the reply to RSET
    // and be one reply behind from then on.
    SmtpScriptServer server(
        kPipeliningGreeting +
        Steps{expect("MAIL FROM:<ann@x.y>"), expect("RCPT TO:<gone@x.y>"), expect("DATA"), reply("250 ok"),
              reply("550 5.1.1 no such user"), reply("554 5.5.1 no valid recipients"), expect("RSET"),
              reply("250 reset"), expect("MAIL FROM:<ann@x.y>"), expect("RCPT TO:<b@x.y>"), expect("DATA"),
              reply("250 ok"), reply("250 ok"), reply("354 go"), data(), reply("250 queued")} +
        kQuit);
    try {
        send(server, "gone@x.y");
        ADD_FAILURE() << "no error";
    } catch (const EProtocolError& e) {
        EXPECT_STREQ(e.what(), "5.1.1 no such user") << "the first refusal of the group, not DATA's";
        EXPECT_EQ(e.ReplyCode, 550);
    }
    send(server, "b@x.y");
    smtp.endSession();
    server.finish();
    EXPECT_THAT(server.mismatches(), IsEmpty());
    EXPECT_EQ(server.messages().size(), 1u);
}

// A server that refuses MAIL FROM with 421 closes the connection: the
// replies due for the rest of the group never come, and the 421 is the
// reason, with a connection of its own and on a kept session alike. On a
// session that carried a mail before, the mail goes again on a fresh one.
TEST_F(KeptSession, A421InAGroupIsTheReasonWhateverFollows) {
    const Steps closing{expect("MAIL FROM:<ann@x.y>"), expect("RCPT TO:<b@x.y>"), expect("DATA"),
                        reply("421 4.7.0 Try again later"), closeConnection()};
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept" : "own connection");
        SmtpScriptServer server(kPipeliningGreeting + closing);
        smtp.KeepSession = kept;
        try {
            send(server, "b@x.y");
            ADD_FAILURE() << "no error";
        } catch (const EProtocolError& e) {
            EXPECT_STREQ(e.what(), "4.7.0 Try again later");
            EXPECT_EQ(e.ReplyCode, 421);
        }
        EXPECT_FALSE(smtp.Connected());
        server.finish();
        EXPECT_THAT(server.mismatches(), IsEmpty());
    }
    const Steps groupTo{expect("MAIL FROM:<ann@x.y>"),
                        expect("RCPT TO:<b@x.y>"),
                        expect("DATA"),
                        reply("250 ok"),
                        reply("250 ok"),
                        reply("354 go"),
                        data(),
                        reply("250 queued")};
    SmtpScriptServer server(perConnection,
                            {kPipeliningGreeting + groupTo + closing, kPipeliningGreeting + groupTo + kQuit});
    smtp.KeepSession = true;
    send(server, "b@x.y");
    send(server, "b@x.y");
    smtp.endSession();
    EXPECT_THAT(server.mismatches(), IsEmpty());
    EXPECT_EQ(dataEndedPerConnection(server), (std::vector<std::vector<std::string>>{{"b@x.y"}, {"b@x.y"}}));
}

TEST_F(KeptSession, AGroupWhoseDataIsAcceptedAfterARefusedRecipientSendsNoMessage) {
    // The server accepts one of two recipients and then answers DATA with 354. From there on it
    // reads everything as message text, RSET and QUIT included, so the first script expects
    // nothing more and the second mail comes over a new connection.
    SmtpScriptServer server(
        perConnection,
        {kPipeliningGreeting + Steps{expect("MAIL FROM:<ann@x.y>"), expect("RCPT TO:<a@x.y>"),
                                     expect("RCPT TO:<gone@x.y>"), expect("DATA"), reply("250 ok"),
                                     reply("250 ok"), reply("550 unknown"), reply("354 go")},
         kPipeliningGreeting +
             Steps{expect("MAIL FROM:<ann@x.y>"), expect("RCPT TO:<b@x.y>"), expect("DATA"), reply("250 ok"),
                   reply("250 ok"), reply("354 go"), data(), reply("250 queued")} +
             kQuit});
    smtp.Hostname = server.hostname();
    // One entry with two addresses, which the client has to split: the script expects a RCPT TO
    // for each.
    smtp.EnvelopeRecipients = {"a@x.y, gone@x.y"};
    EXPECT_THROW(smtp.Execute(), EProtocolError);
    EXPECT_FALSE(smtp.Connected()) << "only closing ends a transaction that waits for its data";
    send(server, "b@x.y");
    smtp.endSession();
    EXPECT_THAT(server.mismatches(), IsEmpty());
    EXPECT_EQ(dataEndedPerConnection(server), (std::vector<std::vector<std::string>>{{}, {"b@x.y"}}));
}

// A mail that another follows leaves its final "." to the next one: the
// script reads Ann's "." and Bob's whole envelope before it answers either,
// so a client that waited for the "." reply would time out. The reply to the
// "." comes first and reaches OnHeldEnd before the next mail goes on.
class HeldEnd : public KeptSession {
protected:
    std::vector<std::string> outcomes;  // what OnHeldEnd heard, in order
    void SetUp() override {
        KeptSession::SetUp();
        // A null pointer means that the server took the held mail. Otherwise the exception is
        // thrown again to reach its fields and noted as code, command and text: "554 . 5.7.1
        // rejected" is a 554 to the final ".".
        smtp.OnHeldEnd = [this](std::exception_ptr failure) {
            if (!failure) return outcomes.push_back("taken");
            try {
                std::rethrow_exception(failure);
            } catch (const EProtocolError& e) {
                outcomes.push_back(std::to_string(e.ReplyCode) + " " + e.Command + " " + e.what());
            }
        };
    }
    static Steps envelope(const std::string& to) {
        return {expect("MAIL FROM:<ann@x.y>"), expect("RCPT TO:<" + to + ">"), expect("DATA")};
    }
    // The replies to one envelope, and then the message up to its "." line. No reply to the "." is
    // included, because with a held end the next envelope arrives first.
    static Steps go() { return {reply("250 ok"), reply("250 ok"), reply("354 go"), data()}; }
    void sendHolding(const SmtpScriptServer& server, const std::string& to, bool follows) {
        smtp.HoldEnd = follows;
        send(server, to);
        // After each mail the client has to say whether it still owes a ".", since the caller must
        // not count such a mail as sent.
        EXPECT_EQ(smtp.endHeld(), follows) << to;
    }
};

TEST_F(HeldEnd, ThreeMailsGoInOneRoundTripEachAndEveryReplyIsReadInOrder) {
    // Behind b's envelope four replies are due: "250 queued a" for the held ".", then 250, 250 and
    // 354 for b, with the second 250 cut in two between the pieces. For c the order is the same,
    // with "250 queued b" in front. Only c's own end is answered by itself.
    SmtpScriptServer server(kPipeliningGreeting + envelope("a@x.y") + go() + envelope("b@x.y") +
                            Steps{raw("250 queued a\r\n250 ok\r\n25"), raw("0 ok\r\n354 go\r\n"), data()} +
                            envelope("c@x.y") + Steps{reply("250 queued b")} + go() +
                            Steps{reply("250 queued c")} + kQuit);
    sendHolding(server, "a@x.y", true);
    EXPECT_THAT(outcomes, IsEmpty()) << "nothing is known of a held mail";
    sendHolding(server, "b@x.y", true);
    EXPECT_THAT(outcomes, ElementsAre("taken"));
    send(server, "c@x.y");  // HoldEnd holds for one mail only
    EXPECT_FALSE(smtp.endHeld());
    // The outcomes run one mail behind: b's is known once c is sent. c was not held, so its
    // success is the normal return of send() and adds no entry.
    EXPECT_THAT(outcomes, ElementsAre("taken", "taken"));
    smtp.endSession();
    server.finish();
    EXPECT_THAT(server.mismatches(), IsEmpty());
    EXPECT_EQ(dataEndedPerConnection(server),
              (std::vector<std::vector<std::string>>{{"a@x.y", "b@x.y", "c@x.y"}}));
}

TEST_F(HeldEnd, ARefusedEndIsThatMailsFailureAndTheNextMailDoesNotGo) {
    // The 554 belongs to a's ".", while b's envelope is accepted up to 354. The server then waits
    // for b's text, though the client stops because a has failed.
    SmtpScriptServer server(
        perConnection,
        {kPipeliningGreeting + envelope("a@x.y") + go() + envelope("b@x.y") +
             Steps{reply("554 5.7.1 rejected"), reply("250 ok"), reply("250 ok"), reply("354 go")},
         kPipeliningGreeting + envelope("b@x.y") + go() + Steps{reply("250 queued")} + kQuit});
    sendHolding(server, "a@x.y", true);
    smtp.HoldEnd = false;
    // An exception type of its own tells the caller that the failure is not b's: nothing of b's
    // message has gone out, so b may be sent again, as happens below.
    EXPECT_THROW(send(server, "b@x.y"), EHeldEndFailed);
    EXPECT_THAT(outcomes, ElementsAre("554 . 5.7.1 rejected"));
    EXPECT_FALSE(smtp.Connected()) << "only closing ends the next mail's transaction that waits for its data";
    send(server, "b@x.y");
    smtp.endSession();
    EXPECT_THAT(server.mismatches(), IsEmpty());
    EXPECT_EQ(dataEndedPerConnection(server), (std::vector<std::vector<std::string>>{{"a@x.y"}, {"b@x.y"}}))
        << "b's data went once, over the new connection";
}

TEST_F(HeldEnd, ARefusalOfTheNextEnvelopeLeavesTheHeldMailTaken) {
    // The opposite case: the first reply takes a, and the 550 after it belongs to the new mail.
    // DATA is refused as well, so no transaction waits for text and the session can go on. No RSET
    // is expected before QUIT, as no further mail follows.
    SmtpScriptServer server(kPipeliningGreeting + envelope("a@x.y") + go() + envelope("gone@x.y") +
                            Steps{reply("250 queued a"), reply("250 ok"), reply("550 5.1.1 no such user"),
                                  reply("554 no valid recipients")} +
                            kQuit);
    sendHolding(server, "a@x.y", true);
    try {
        send(server, "gone@x.y");
        ADD_FAILURE() << "no error";
    } catch (const EProtocolError& e) {
        EXPECT_EQ(e.ReplyCode, 550);
        // The command tells which of the grouped commands was refused; without it the 550 could be
        // mistaken for the fate of the held mail.
        EXPECT_EQ(e.Command, "RCPT");
    }
    EXPECT_THAT(outcomes, ElementsAre("taken"));
    EXPECT_FALSE(smtp.endHeld());
    smtp.endSession();
    server.finish();
    EXPECT_THAT(server.mismatches(), IsEmpty());
}

TEST_F(HeldEnd, AHeldEndGoesAloneWhenAskedAndIsNeverSentWhenTheSessionEnds) {
    // sendHeldEnd: the "." alone, its reply read, the session still good.
    SmtpScriptServer alone(kPipeliningGreeting + envelope("a@x.y") + go() + Steps{reply("250 queued")} +
                           kQuit);
    sendHolding(alone, "a@x.y", true);
    smtp.sendHeldEnd();
    EXPECT_FALSE(smtp.endHeld());
    EXPECT_TRUE(smtp.sessionOpen());
    smtp.endSession();
    alone.finish();
    EXPECT_THAT(alone.mismatches(), IsEmpty());

    // endSession while a "." is held (a Stop): the connection closes without
    // it, and without QUIT, which the server would take as message data.
    SmtpScriptServer never(kPipeliningGreeting + envelope("b@x.y") +
                           Steps{reply("250 ok"), reply("250 ok"), reply("354 go")});
    sendHolding(never, "b@x.y", true);
    smtp.endSession();
    EXPECT_FALSE(smtp.Connected());
    EXPECT_FALSE(smtp.endHeld());
    never.finish();
    // Asserted before front() is used, which an empty list would not allow. The raw bytes are
    // searched because they also show what the script did not wait for.
    ASSERT_EQ(never.connections().size(), 1u);
    const std::string bytes = never.connections().front().bytes;
    EXPECT_EQ(bytes.find("\r\n.\r\n"), std::string::npos) << "no end of data went";
    EXPECT_EQ(bytes.find("QUIT"), std::string::npos);
}

TEST_F(HeldEnd, NoEndIsHeldWithoutPipeliningOrBeforeTheSessionsLastMail) {
    smtp.HoldEnd = true;
    // HoldEnd is only a wish: this server announces no PIPELINING, so the "." has to go out at
    // once and its reply be read before send() returns.
    SmtpScriptServer plain(kGreeting + mailTo("a@x.y") + kQuit);
    send(plain, "a@x.y");
    EXPECT_FALSE(smtp.endHeld());
    smtp.endSession();
    EXPECT_THAT(plain.mismatches(), IsEmpty());

    smtp.MailsPerSession = 1;  // the next mail needs a session of its own
    SmtpScriptServer last(kPipeliningGreeting + envelope("a@x.y") + go() + Steps{reply("250 queued")} +
                          kQuit);
    // Set again because the wish lasts for one mail. Here PIPELINING is offered, so only the limit
    // of one mail a session can keep the "." from being held: no later mail on this connection
    // could carry it along.
    smtp.HoldEnd = true;
    send(last, "a@x.y");
    EXPECT_FALSE(smtp.endHeld());
    smtp.endSession();
    last.finish();
    EXPECT_THAT(last.mismatches(), IsEmpty());
}

}  // namespace
}  // namespace qc::transport
