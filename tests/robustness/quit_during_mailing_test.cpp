// Quitting in the middle of a mailing, with the real program in processes of
// its own: a second program started in the same folder meanwhile neither
// offers the mailing nor sends; closing the window of the first asks, stops
// the mailing and ends the process, and the next start offers the rest, so
// that every recipient has exactly one mail.
#include <algorithm>

#include "robustness/mailing_program.h"

namespace qc::robustness {
namespace {

class QuitDuringMailingTest : public MailingProgramTest {};

TEST_F(QuitDuringMailingTest, ClosingTheWindowStopsTheMailingAndTheNextStartSendsTheRest) {
    const std::string busy = "Warning|Another Quillcast is sending from this folder.";
    startServer("mid-data:2");  // the server stops reading in the middle of Bob's mail
    QProcess first;
    startProgram(first, "send");
    ASSERT_EQ(serverLine(), "stopped");
    const std::string journal = dir.read("Quillcast.qcj");

    QProcess second;
    startProgram(second, "send");
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 1) << "no job started";
    EXPECT_EQ(prompts(), (std::vector<std::string>{
                             busy,  // at start-up, in place of the question whether to resume
                             busy,  // at Send
                             "Warning|Recipients list has changed, do you want to save these changes?"}));
    EXPECT_EQ(dir.read("Quillcast.qcj"), journal);
    EXPECT_FALSE(std::filesystem::exists(dir.file("Quillcast.qcj.1")));
    std::filesystem::remove(dir.file("prompts.txt"));

    first.write("close\n");
    ASSERT_TRUE(first.waitForFinished(30000)) << "the program ends with its window";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 3) << "the window closed during the job";
    EXPECT_EQ(prompts(), (std::vector<std::string>{
                             "Quillcast|A mailing is in progress. Stop it and quit?",
                             "Warning|Recipients list has changed, do you want to save these changes?"}));
    EXPECT_EQ(received(), (std::map<std::string, int>{{"ann@example.org", 1}}));
    EXPECT_TRUE(std::filesystem::exists(dir.file("Quillcast.qcj")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Quillcast.qcj.lock"))) << "given back at the end";
    std::filesystem::remove(dir.file("prompts.txt"));

    QProcess third;
    startProgram(third, "resume");
    ASSERT_TRUE(third.waitForFinished(120000));
    EXPECT_EQ(third.exitCode(), 0) << "the job completed";
    const std::vector<std::string> asked = prompts();
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const std::string& p) {
        return p.rfind("Warning|A mailing was interrupted: 1 of 4 mails were sent.", 0) == 0;
    })) << dir.read("prompts.txt");
    std::map<std::string, int> once{{"me@example.org", 1}};
    for (const std::string& r : kRecipients) once[addressOf(r)] = 1;
    EXPECT_EQ(received(), once);
}

}  // namespace
}  // namespace qc::robustness
