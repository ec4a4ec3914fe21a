// A mailing survives the end of the program: the program is killed (SIGKILL)
// at points of a job against a real server that counts the mails of each
// recipient, started again in the same folder, Yes is answered to its
// question and the mailing sent again. Every recipient then has exactly one
// mail, except the one entry the question named, which has at most two; no
// recipient is lost.
#include "robustness/mailing_program.h"

namespace qc::robustness {
namespace {

enum class Asks { Yes, No, Either };

struct KillPoint {
    const char* name;
    const char* point;  // where the server stops (--stop-at of support/smtp_real_server.py)
    Asks asks;  // whether the start-up asks: after a reply the kill may fall either side of the record
    const char* named;  // the entry the question must name, "" where it may name one or none
    const char* question;
};

const KillPoint kKillPoints[] = {
    {"before the first mail", "mail:1", Asks::Yes, "Ann <ann@example.org>",
     "A mailing was interrupted: 0 of 4 mails were sent. Put the 4 remaining recipients into the recipient "
     "list?"},
    {"in the middle of a mail's dialogue", "rcpt:2", Asks::Yes, "Bob <bob@example.org>",
     "A mailing was interrupted: 1 of 4 mails were sent. Put the 3 remaining recipients into the recipient "
     "list?"},
    {"in the middle of the data", "mid-data:2", Asks::Yes, "Bob <bob@example.org>", ""},
    {"with the data sent, before its reply", "data:2", Asks::Yes, "Bob <bob@example.org>", ""},
    {"right after the end-of-data reply", "reply:2", Asks::Yes, "", ""},
    // Carl's mail begins behind Bob's while the window does Bob's step: at
    // its RCPT TO the kill may fall before or after the journal has Bob's
    // mail sent and Carl's on the wire; its data waits for that record.
    {"in the middle of a mail begun behind the one before", "rcpt:3", Asks::Yes, "", ""},
    {"with the data of a mail begun behind sent", "data:3", Asks::Yes, "Carl <carl@example.org>", ""},
    {"right after the last recipient's reply", "reply:4", Asks::Either, "", ""},
    {"during the backup copy", "rcpt-to:me@example.org", Asks::No, "", ""},
};

class KillResumeTest : public MailingProgramTest {};

TEST_F(KillResumeTest, EveryRecipientHasOneMailAfterAKillAndAResume) {
    for (const char* keep : {"1", "0"})
        for (const KillPoint& k : kKillPoints) {
            SCOPED_TRACE(std::string(k.name) +
                         (*keep == '1' ? ", session kept" : ", one connection per mail"));
            TearDown();
            for (const char* f : {"prompts.txt", "server/received", "Quillcast.qcj.old", "Quillcast.log"})
                std::filesystem::remove(dir.file(f));
            startServer(k.point, keep);

            QProcess first;
            startProgram(first, "send");
            ASSERT_EQ(serverLine(), "stopped");
            first.kill();  // SIGKILL
            ASSERT_TRUE(first.waitForFinished(30000));
            ASSERT_TRUE(std::filesystem::exists(dir.file("Quillcast.qcj")));

            QProcess second;
            startProgram(second, "resume");
            ASSERT_TRUE(second.waitForFinished(120000));
            const std::string prompt = lastPrompt();
            const std::string prefix = "Warning|A mailing was interrupted: ";
            const bool asked = prompt.rfind(prefix, 0) == 0;
            if (k.asks != Asks::Either) {
                EXPECT_EQ(asked, k.asks == Asks::Yes) << prompt;
            }
            // Without a question nothing was left to send, and the program does not start a job.
            EXPECT_EQ(second.exitCode(), asked ? 0 : 1) << prompt;
            EXPECT_TRUE(asked || prompt.empty()) << prompt;
            if (*k.question) {
                EXPECT_EQ(prompt.substr(8, std::string(k.question).size()), k.question);
            }
            std::string named;
            if (const auto at = prompt.find("\\nThe mail to "); at != std::string::npos)
                named = prompt.substr(at + 14, prompt.find(" may have been sent.") - at - 14);
            if (*k.named) {
                EXPECT_EQ(named, k.named) << prompt;
            }
            EXPECT_FALSE(std::filesystem::exists(dir.file("Quillcast.qcj")));
            EXPECT_TRUE(std::filesystem::exists(dir.file("Quillcast.qcj.old")));

            const auto counts = received();
            for (const std::string& r : kRecipients) {
                const int n = counts.count(addressOf(r)) ? counts.at(addressOf(r)) : 0;
                if (r == named) {
                    EXPECT_GE(n, 1) << r;
                    EXPECT_LE(n, 2) << r;
                } else {
                    EXPECT_EQ(n, 1) << r;
                }
            }
        }
}

}  // namespace
}  // namespace qc::robustness
