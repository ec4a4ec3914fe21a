// A mailing survives the end of the program: the program is killed (SIGKILL)
// at points of a job against a real server that counts the mails of each
// recipient, started again in the same folder, Yes is answered to its
// questions and the mailing sent again. Every recipient then has exactly one
// mail, except the one entry whose data had begun: that one is asked about,
// and has at most two when sent again, exactly one when counted as sent. No
// recipient is lost. The table runs with one connection per mail, over a
// kept session, and over a kept session to a server that announces
// PIPELINING, where each mail's end goes with the next one's envelope.
#include "robustness/mailing_program.h"
#include "sending/resume.h"

namespace qc::robustness {
namespace {

enum class Asks { Yes, No, Either };

struct KillPoint {
    const char* name;
    const char* point;  // where the server stops (--stop-at of support/smtp_real_server.py)
    Asks asks;  // whether the start-up asks: after a reply the kill may fall either side of the record
    // The entry asked about as in doubt: "" none, "?" one or none (the kill
    // may fall either side of the record after a reply), and with a held end
    // (kept session, PIPELINING) where that differs.
    const char* named;
    const char* namedHeld;
    const char* question;
    bool counted = false;  // the mail in doubt is counted as sent
};

const char* const kAnnAsked =
    "A mailing was interrupted: 0 of 4 mails were sent. Put the 4 remaining recipients into the recipient "
    "list?";
const char* const kBobAsked =
    "A mailing was interrupted: 1 of 4 mails were sent. Put the 3 remaining recipients into the recipient "
    "list?";

const KillPoint kKillPoints[] = {
    {"before the first mail", "mail:1", Asks::Yes, "", "", kAnnAsked},
    // With a held end Ann's reply comes in the group of Bob's envelope.
    {"in the middle of a mail's dialogue", "rcpt:2", Asks::Yes, "", "?", ""},
    {"in the middle of the data", "mid-data:2", Asks::Yes, "Bob <bob@example.org>", "Bob <bob@example.org>",
     kBobAsked},
    {"with the data sent, before its reply", "data:2", Asks::Yes, "Bob <bob@example.org>",
     "Bob <bob@example.org>", kBobAsked},
    // The server took Bob's mail and its reply never came: counted as sent, it has one mail.
    {"with the mail taken, its reply not come", "taken:2", Asks::Yes, "Bob <bob@example.org>",
     "Bob <bob@example.org>", kBobAsked, true},
    {"right after the end-of-data reply", "reply:2", Asks::Yes, "?", "?", ""},
    // Carl's mail begins behind Bob's while the window does Bob's step: at
    // its RCPT TO the kill may fall before or after the journal has Bob's
    // mail sent; its data waits for that record.
    {"in the middle of a mail begun behind the one before", "rcpt:3", Asks::Yes, "?", "?", ""},
    {"with the data of a mail begun behind sent", "data:3", Asks::Yes, "Carl <carl@example.org>",
     "Carl <carl@example.org>", ""},
    {"right after the last recipient's reply", "reply:4", Asks::Either, "?", "?", ""},
    {"during the backup copy", "rcpt-to:me@example.org", Asks::No, "", "", ""},
};

struct Connection {
    const char* name;
    const char* keep;  // the Send page's "Keep the connection between mails"
    bool pipelining;   // the server announces PIPELINING
};
const Connection kConnections[] = {
    {"one connection per mail", "0", false},
    {"session kept", "1", false},
    {"session kept, PIPELINING", "1", true},
};

class KillResumeTest : public MailingProgramTest {};

TEST_F(KillResumeTest, EveryRecipientHasOneMailAfterAKillAndAResume) {
    const std::string resumed = "Warning|A mailing was interrupted: ";
    const std::string inDoubt = "Warning|The mail to ";
    const std::string delivered = " may have been delivered: ";
    for (const Connection& c : kConnections)
        for (const KillPoint& k : kKillPoints) {
            SCOPED_TRACE(std::string(k.name) + ", " + c.name);
            TearDown();
            for (const char* f : {"prompts.txt", "server/received", "Quillcast.qcj.1", "Quillcast.log"})
                std::filesystem::remove(dir.file(f));
            startServer(k.point, c.keep,
                        c.pipelining ? std::vector<std::string>{"--pipelining"} : std::vector<std::string>{});

            QProcess first;
            startProgram(first, "send");
            ASSERT_EQ(serverLine(), "stopped");
            first.kill();  // SIGKILL
            ASSERT_TRUE(first.waitForFinished(30000));
            ASSERT_TRUE(std::filesystem::exists(dir.file("Quillcast.qcj")));

            QProcess second;
            startProgram(second, "resume", k.counted ? "counted" : nullptr);
            ASSERT_TRUE(second.waitForFinished(120000));
            const std::vector<std::string> asked = prompts();
            const std::string all = ::testing::PrintToString(asked);
            const bool resumedAsked = !asked.empty() && asked[0].rfind(resumed, 0) == 0;
            if (k.asks != Asks::Either) {
                EXPECT_EQ(resumedAsked, k.asks == Asks::Yes) << all;
            }
            // Without a question nothing was left to send, and the program does not start a job.
            EXPECT_EQ(second.exitCode(), resumedAsked ? 0 : 1) << all;
            EXPECT_TRUE(resumedAsked || asked.empty()) << all;
            if (*k.question) {
                ASSERT_FALSE(asked.empty());
                EXPECT_EQ(asked[0].substr(8), k.question);
            }
            // The mail in doubt is named once, right after the mailing is taken back.
            std::string named;
            if (asked.size() > 1 && asked[1].rfind(inDoubt, 0) == 0)
                named = asked[1].substr(inDoubt.size(), asked[1].find(delivered) - inDoubt.size());
            EXPECT_LE(asked.size(), named.empty() ? 1u : 2u) << all;
            const std::string expected = c.pipelining ? k.namedHeld : k.named;
            if (expected != "?") {
                EXPECT_EQ(named, expected) << all;
            }
            EXPECT_FALSE(std::filesystem::exists(dir.file("Quillcast.qcj")));
            // Taken back, the journal went with the job that finished the mailing; with nothing left, aside.
            EXPECT_EQ(std::filesystem::exists(dir.file("Quillcast.qcj.1")), !resumedAsked) << all;

            const auto counts = received();
            for (const std::string& r : kRecipients) {
                const int n = counts.count(addressOf(r)) ? counts.at(addressOf(r)) : 0;
                if (r == named && !k.counted) {
                    EXPECT_GE(n, 1) << r;
                    EXPECT_LE(n, 2) << r;
                } else {
                    EXPECT_EQ(n, 1) << r;
                }
            }
        }
}

// Taken back at the next start and killed before the Send that continues it
// (the questions answered, the recipients in the list): the start after that
// offers the mailing again, names the mail in doubt again, and the mailing
// ends with every recipient mailed once.
TEST_F(KillResumeTest, AMailingTakenBackAndKilledBeforeItsSendIsOfferedAgain) {
    startServer("taken:2");
    QProcess first;
    startProgram(first, "send");
    ASSERT_EQ(serverLine(), "stopped");
    first.kill();
    ASSERT_TRUE(first.waitForFinished(30000));

    QProcess second;
    startProgram(second, "taken");
    while (!second.canReadLine()) ASSERT_TRUE(second.waitForReadyRead(60000));
    EXPECT_EQ(second.readLine().trimmed().toStdString(), "taken");
    second.kill();
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_TRUE(std::filesystem::exists(dir.file("Quillcast.qcj")));

    QProcess third;
    startProgram(third, "resume", "counted");
    ASSERT_TRUE(third.waitForFinished(120000));
    EXPECT_EQ(third.exitCode(), 0);
    const std::string resumed = std::string("Warning|") + kBobAsked;
    const std::string inDoubt = "Warning|" + sending::inDoubtQuestion("Bob <bob@example.org>");
    const std::vector<std::string> asked = prompts();
    EXPECT_EQ(asked, (std::vector<std::string>{resumed, inDoubt, resumed, inDoubt}));
    const auto counts = received();
    for (const std::string& r : kRecipients)
        EXPECT_EQ(counts.count(addressOf(r)) ? counts.at(addressOf(r)) : 0, 1) << r;
}

}  // namespace
}  // namespace qc::robustness
