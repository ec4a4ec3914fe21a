// Whole send jobs against a real SMTP server on 127.0.0.1; what arrived is
// read back with Python's email package.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "sending/server_fixture.h"

namespace qc::sending::test {
namespace {

TEST_F(ServerSendTest, OneMailPerRecipientWithMacrosAttachmentsAndBackup) {
    startServer();
    settings.values[setting::Send::Priority] = "2";
    settings.values[setting::Mail::Organization] = "Quill Club";
    settings.values[setting::Mail::ReplyTo] = "reply@example.org";
    message.subjectText = "News for {tn}";
    message.body = "Dear {tn},\nyour address is {tm}.\n.a line that starts with a dot\n\n{fn} <{fm}>, {o}\n";
    dir.write("data.bin", allBytes());
    dir.write("notes.txt", "plain notes\r\n");
    message.files = {dir.file("data.bin"), dir.file("gone.txt"), dir.file("notes.txt")};
    recipients.entries = {"Ann Lee <ann@example.org>", "Bob [bob@example.org]", "carl@example.org"};

    job->rExecuteClick();

    EXPECT_EQ(form().message(), "Completed!");
    EXPECT_TRUE(recipients.entries.empty());
    // One session for all four, ended with QUIT.
    EXPECT_EQ(server->connections(), 1);
    EXPECT_FALSE(job->SmtpClient.Connected());
    const auto mails = server->mails();
    ASSERT_EQ(mails.size(), 4u);
    struct Expected {
        const char *rcpt, *to, *name;
    };
    const Expected expected[] = {
        {"ann@example.org", "Ann Lee <ann@example.org>", "Ann Lee"},
        {"bob@example.org", "Bob <bob@example.org>", "Bob"},
        {"carl@example.org", "carl@example.org", "Member"},
        {"me@example.org", "me@example.org", "Member"},  // the backup copy
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const ReceivedMail& m = mails[i];
        const Expected& e = expected[i];
        EXPECT_EQ(m.rcptTos, std::vector<std::string>{e.rcpt}) << i;
        EXPECT_EQ(m.header("To"), e.to) << i;
        EXPECT_EQ(m.header("Cc"), "(none)") << i;
        EXPECT_EQ(m.header("From"), "Quill Sender <me@example.org>") << i;
        EXPECT_EQ(m.header("Subject"), std::string("News for ") + e.name) << i;
        EXPECT_EQ(m.header("X-Priority"), "5") << i;
        EXPECT_EQ(m.header("Organization"), "Quill Club") << i;
        EXPECT_EQ(m.header("Reply-To"), "reply@example.org") << i;
        EXPECT_EQ(m.header("Sender"), "(none)") << i;
        EXPECT_EQ(unixLines(m.body),
                  std::string("Dear ") + e.name + ",\nyour address is " + e.rcpt +
                      ".\n.a line that starts with a dot\n\nQuill Sender <me@example.org>, "
                      "Quill Club\n")
            << i;
        ASSERT_EQ(m.attachments.size(), 2u) << i;
        EXPECT_EQ(m.attachments[0].first, "data.bin");
        EXPECT_EQ(m.attachments[0].second, allBytes()) << i;
        EXPECT_EQ(m.attachments[1].first, "notes.txt");
        EXPECT_EQ(m.attachments[1].second, "plain notes\r\n") << i;
    }
    EXPECT_EQ(log(),
              "Subject: News for {tn}\r\n"
              "Send: Ann Lee <ann@example.org>\r\n"
              "Send: Bob <bob@example.org>\r\n"
              "Send: carl@example.org\r\n"
              "Send: me@example.org\r\n");
}

TEST_F(ServerSendTest, ANextJobWithoutReplyToHasASessionOfItsOwn) {
    startServer();
    settings.values[setting::Mail::ReplyTo] = "reply@example.org";
    recipients.entries = {"Ann <ann@example.org>"};
    job->rExecuteClick();
    settings.values[setting::Mail::ReplyTo] = "";
    settings.values[setting::Send::Backup] = "0";
    recipients.entries = {"Bob <bob@example.org>"};
    job->rExecuteClick();
    EXPECT_FALSE(job->SmtpClient.Connected()) << "logged out at the end";
    EXPECT_EQ(server->connections(), 2) << "each job ended its session";
    const auto mails = server->mails();
    ASSERT_EQ(mails.size(), 3u);
    EXPECT_EQ(mails[0].header("Reply-To"), "reply@example.org");
    EXPECT_EQ(mails[2].header("To"), "Bob <bob@example.org>");
    EXPECT_EQ(mails[2].header("Reply-To"), "(none)");
    EXPECT_EQ(log(), "Subject: Hello {tn}\r\nSend: Bob <bob@example.org>\r\n");
}

TEST_F(ServerSendTest, WithoutAKeptConnectionEveryMailHasItsOwn) {
    startServer();
    // With KeepConnection off each mail opens and ends its own session, so three recipients and
    // the backup make four connections.
    settings.values[setting::Send::KeepConnection] = "0";
    job->rExecuteClick();
    EXPECT_EQ(server->mails().size(), 4u);
    EXPECT_EQ(server->connections(), 4);
    EXPECT_FALSE(job->SmtpClient.Connected()) << "each session ended with QUIT";
}

TEST_F(ServerSendTest, SimulatedSendingMakesNoConnection) {
    // The server is running here, so zero connections speak for the simulate setting and not for
    // an attempt that failed.
    startServer();
    settings.values[setting::Send::Simulate] = "1";
    recipients.entries = {"Ann <ann@example.org>", "Bob <bob@example.org>"};
    job->rExecuteClick();
    EXPECT_EQ(form().message(), "Completed!");
    EXPECT_EQ(server->connections(), 0);
    EXPECT_TRUE(server->mails().empty());
    EXPECT_EQ(log(),
              "Subject: Hello {tn}\r\nSend: Ann <ann@example.org>\r\nSend: Bob <bob@example.org>\r\n"
              "Send: me@example.org\r\n");
}

// The server refuses the second mail once: the job halts on it, and
// Pause/Continue clicked twice sends it again and goes on.
TEST_F(ServerSendTest, ARefusedMailHaltsTheJobAndIsRetried) {
    startServer(2);
    // The error leaves rExecuteClick() in the middle of the loop. An entry is removed only after
    // its mail has been sent, so Bob stays first, SentCount() stays at 1 and the log has no line
    // for him.
    EXPECT_THROW(job->rExecuteClick(), transport::EProtocolError);
    EXPECT_EQ(recipients.entries.front(), "Bob [bob@example.org]") << "the failing entry stays first";
    EXPECT_EQ(recipients.count(), 2);
    // A halted job still counts as running, which is why the first Pause click below only pauses
    // and a second is needed to try again.
    EXPECT_TRUE(job->SendRunning());
    EXPECT_EQ(job->SentCount(), 1);
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(form().message(), "Sending: Bob [bob@example.org]");
    EXPECT_TRUE(form().updatesEnabled() && mainWindow.updatesEnabled()) << "both windows draw the halted job";
    EXPECT_EQ(log(), "Subject: Hello {tn}\r\nSend: Ann <ann@example.org>\r\n");

    form().PauseClick();
    EXPECT_FALSE(job->SendRunning());
    EXPECT_EQ(server->mails().size(), 1u) << "the first click only pauses";
    form().PauseClick();

    EXPECT_EQ(form().message(), "Completed!");
    EXPECT_TRUE(mainWindow.isEnabled());
    const auto mails = server->mails();
    // Four mails, not five: the refused try is not among the delivered ones, and Bob's retry takes
    // the second place.
    ASSERT_EQ(mails.size(), 4u);
    EXPECT_EQ(mails[1].header("To"), "Bob <bob@example.org>");
    EXPECT_EQ(mails[1].header("Subject"), "Hello Bob");
    EXPECT_EQ(server->connections(), 2) << "the retry starts on a fresh connection";
    EXPECT_EQ(log(),
              "Subject: Hello {tn}\r\nSend: Ann <ann@example.org>\r\nSend: Bob <bob@example.org>\r\n"
              "Send: carl@example.org\r\nSend: me@example.org\r\n");
}

TEST_F(ServerSendTest, StopAfterARefusedMailKeepsItAndTheRest) {
    startServer(2);
    EXPECT_THROW(job->rExecuteClick(), transport::EProtocolError);
    // One Stop click is enough after the error, with no pause before it; the refused entry and the
    // one behind it stay in the list for a later job.
    form().StopClick();
    EXPECT_FALSE(form().isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(recipients.entries, (std::vector<std::string>{"Bob [bob@example.org]", "carl@example.org"}));
    EXPECT_EQ(server->mails().size(), 1u);
}

// A server without SMTPUTF8 cannot take an address outside ASCII: the job
// halts at that entry, with nothing sent for it, and the entries before it delivered.
TEST_F(ServerSendTest, AnAddressOutsideAsciiHaltsTheJobAtItsEntry) {
    startServer();
    recipients.entries = {"Ann <ann@example.org>", "Jörg [jörg@example.org]", "carl@example.org"};
    // A try block takes the place of EXPECT_THROW because the text of the error is checked too: it
    // must name the address concerned.
    try {
        job->rExecuteClick();
        ADD_FAILURE() << "no error";
    } catch (const transport::EAddressError& e) {
        EXPECT_STREQ(e.what(),
                     "The server cannot deliver to an address with non-ASCII characters: jörg@example.org.");
    }
    EXPECT_EQ(recipients.entries.front(), "Jörg [jörg@example.org]");
    EXPECT_EQ(form().message(), "Sending: Jörg [jörg@example.org]");
    EXPECT_EQ(server->mails().size(), 1u);
    EXPECT_EQ(log(), "Subject: Hello {tn}\r\nSend: Ann <ann@example.org>\r\n");
}

TEST_F(ServerSendTest, AnUnreachableServerHaltsTheJobOnTheFirstEntry) {
    startServer();
    server.reset();  // nobody listens on that port any more
    EXPECT_THROW(job->rExecuteClick(), transport::ETcpIpError);
    EXPECT_EQ(recipients.count(), 3);
    EXPECT_EQ(form().message(), "Sending: Ann <ann@example.org>");
    // The subject line is logged before the first connection is tried, a Send line only after its
    // mail has gone.
    EXPECT_EQ(log(), "Subject: Hello {tn}\r\n");
}

}  // namespace
}  // namespace qc::sending::test
