// The job journal: what it writes, what it reads back after the program ended
// at any point, and the question it asks at start-up.
#include "sending/journal.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/file_error.h"
#include "sending/resume.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace qc::sending {
namespace {

const std::vector<std::string> kEntries = {"Ann <ann@example.org>", "Bob <bob@example.org>",
                                           "Carl <carl@example.org>"};

class JournalTest : public ::testing::Test {
protected:
    test::TempDir dir;
    void SetUp() override { dir.enter(); }
    // Reads the file anew each time, so a test sees what a restarted program would find and not
    // what the journal object remembers.
    JournalState onDisk() { return parseJournal(dir.read(kJournalName)); }
};

TEST_F(JournalTest, FollowsEveryMailOnDisk) {
    JobJournal journal;
    journal.start("Hello {tn}", kEntries);
    JournalState s = onDisk();
    EXPECT_EQ(s.subject, "Hello {tn}");
    EXPECT_EQ(s.total, 3);
    EXPECT_EQ(s.remaining, kEntries);
    EXPECT_FALSE(s.onWire);

    // Marking a mail as under way does not take it off the list: its entry stays at the front of
    // remaining until it is sent or refused.
    journal.onWire();
    s = onDisk();
    EXPECT_TRUE(s.onWire) << "a mail under way is known before it goes";
    EXPECT_EQ(s.remaining.front(), kEntries[0]);

    // Ann's mail is sent and Bob's refused. Both leave remaining, but only Ann's counts as sent,
    // so the total of 3 is made up of one sent, one refused and one left.
    journal.sent();
    journal.onWire();
    journal.refused("550 no such user");
    s = onDisk();
    EXPECT_EQ(s.sent, 1);
    EXPECT_FALSE(s.onWire);
    EXPECT_EQ(s.remaining, (std::vector<std::string>{kEntries[2]}));
    EXPECT_EQ(s.refused, (std::vector<Refusal>{{kEntries[1], "550 no such user"}}));
    // The state in memory and the one read from disk must agree, or a resumed job would go on from
    // the wrong place.
    EXPECT_EQ(journal.snapshot().remaining, s.remaining);

    journal.finish();
    EXPECT_FALSE(std::filesystem::exists(dir.file(kJournalName)));
}

// The program may end in the middle of writing a record: what was cut off
// was never written, and the state before it stands.
TEST_F(JournalTest, ARecordCutOffIsOneNotWritten) {
    JournalState s;
    s.subject = "Hi";
    s.total = 2;
    s.remaining = {"a@x.y", "b@x.y"};
    const std::string text = formatJournal(s) + "W\nK\nW\nR\t55";
    const JournalState read = parseJournal(text);
    EXPECT_EQ(read.sent, 1);
    EXPECT_EQ(read.remaining, (std::vector<std::string>{"b@x.y"}));
    EXPECT_TRUE(read.onWire);
    EXPECT_EQ(parseJournal(formatJournal(read)).remaining, read.remaining);
}

TEST_F(JournalTest, TextThatIsNoJournalCannotBeRead) {
    JournalState s;
    s.remaining = {"a@x.y"};
    const std::string good = formatJournal(s);
    // Losing the end of the formatted state itself is an error, unlike a cut in a record added
    // after it. The other texts are an empty one, one with a different first line, two K records
    // where one entry is left, an unknown record, and NULs of the same length.
    for (const std::string& bad :
         {std::string(), std::string("Quillcast.qcr\r\n"), good.substr(0, good.size() - 2), good + "K\nK\n",
          good + "Z\n", std::string(good.size(), '\0')})
        EXPECT_THROW(parseJournal(bad), JournalError) << bad;
}

// A long job rewrites its journal now and then, so the file stays about as
// long as what is left to send, and the state on disk stays the job's.
TEST_F(JournalTest, ALongJobKeepsItsFileShort) {
    std::vector<std::string> entries;
    for (int i = 0; i < 10000; ++i) entries.push_back("entry" + std::to_string(i) + "@example.org");
    JobJournal journal;
    journal.start("S", entries);
    const auto full = std::filesystem::file_size(dir.file(kJournalName));
    // Leaves 10 of the 10000 entries unsent. Records that were only appended would make the file
    // grow past its first size, so a length below half of it shows that it was rewritten.
    for (int i = 0; i < 9990; ++i) {
        journal.onWire();
        journal.sent();
    }
    EXPECT_LT(std::filesystem::file_size(dir.file(kJournalName)), full / 2);
    const JournalState s = onDisk();
    EXPECT_EQ(s.sent, 9990);
    EXPECT_EQ(s.remaining, std::vector<std::string>(entries.end() - 10, entries.end()));
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenStopsTheJobBeforeItStarts) {
    // Naming a path in a missing folder does not throw yet; the error comes from start(), before
    // any mail could go.
    JobJournal journal(dir.file("no such folder/Quillcast.qcj"));
    try {
        journal.start("Hello", kEntries);
        ADD_FAILURE() << "the journal was written";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + dir.file("no such folder/Quillcast.qcj"));
    }
    EXPECT_FALSE(journal.active());
    // After the failed start the journal is not active, and a later call on it must not throw.
    EXPECT_NO_THROW(journal.onWire());
}

TEST(ResumeQuestion, CountsTheMailsAndNamesTheOneOnTheWire) {
    JournalState s;
    s.total = 10000;
    s.sent = 4180;
    s.remaining.assign(5820, "x@y.z");
    // The front entry is the one the question names once onWire is set; 10000 less 4180 gives the
    // 5820 remaining.
    s.remaining.front() = "Bob <b@x.y>";
    EXPECT_EQ(resumeQuestion(s),
              "A mailing was interrupted: 4180 of 10000 mails were sent. Put the 5820 remaining recipients "
              "into the recipient list?");
    s.onWire = true;
    EXPECT_EQ(resumeQuestion(s),
              "A mailing was interrupted: 4180 of 10000 mails were sent. Put the 5820 remaining recipients "
              "into the recipient list?\nThe mail to Bob <b@x.y> may have been sent.");
}

class ResumeTest : public JournalTest {
protected:
    test::FakePrompts prompts;
    // Leaves the file of a job that was broken off: finish() is never called, so the journal
    // outlives its object. Ann's mail is sent, and with onWire Bob's is under way.
    void writeJournal(bool onWire) {
        JobJournal journal;
        journal.start("Hello", kEntries);
        journal.onWire();
        journal.sent();
        if (onWire) journal.onWire();
    }
};

TEST_F(ResumeTest, YesGivesTheRemainingEntriesAndNoKeepsTheFileAside) {
    for (const Button answer : {Button::Yes, Button::No}) {
        SCOPED_TRACE(answer == Button::Yes ? "Yes" : "No");
        writeJournal(true);
        // Fresh prompts for each round, so that the count of messages starts at zero again.
        prompts = test::FakePrompts();
        prompts.buttons = {answer};
        const auto entries = resumeInterruptedMailing(prompts);
        ASSERT_EQ(prompts.messages().size(), 1u);
        EXPECT_EQ(prompts.messages()[0].title, "Warning");
        EXPECT_EQ(prompts.messages()[0].icon, Icon::Warning);
        EXPECT_EQ(prompts.messages()[0].buttons, Button::Yes | Button::No);
        EXPECT_EQ(
            prompts.messages()[0].text,
            "A mailing was interrupted: 1 of 3 mails were sent. Put the 2 remaining recipients into the "
            "recipient list?\nThe mail to Bob <bob@example.org> may have been sent.");
        if (answer == Button::Yes) {
            ASSERT_TRUE(entries);
            // Bob stays in the list although his mail may have gone out; the question has told the
            // user so.
            EXPECT_EQ(entries->remaining, (std::vector<std::string>{kEntries[1], kEntries[2]}));
        } else {
            EXPECT_FALSE(entries);
        }
        EXPECT_FALSE(std::filesystem::exists(dir.file("Quillcast.qcj")));
        // The file is set aside after either answer. In the second round the .old file of the
        // first is already there and has to be replaced, or the rename would fail.
        EXPECT_EQ(parseJournal(dir.read("Quillcast.qcj.old")).remaining.size(), 2u);
        // Offered once: the next start asks nothing.
        EXPECT_FALSE(resumeInterruptedMailing(prompts));
        EXPECT_EQ(prompts.messages().size(), 1u);
    }
}

TEST_F(ResumeTest, AnUnreadableJournalIsSetAsideWithAMessage) {
    dir.write("Quillcast.qcj", "not a journal\n");
    EXPECT_FALSE(resumeInterruptedMailing(prompts));
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].text,
              "The journal of an interrupted mailing cannot be read. It is kept as Quillcast.qcj.old.");
    EXPECT_EQ(prompts.messages()[0].buttons, static_cast<Buttons>(Button::Ok));
    // The unreadable text is kept byte for byte, so nothing is lost by setting it aside.
    EXPECT_EQ(dir.read("Quillcast.qcj.old"), "not a journal\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("Quillcast.qcj")));
}

TEST_F(ResumeTest, NoJournalOrNothingLeftAsksNothing) {
    EXPECT_FALSE(resumeInterruptedMailing(prompts));
    JobJournal journal;
    journal.start("Hello", {kEntries[0]});
    journal.onWire();
    journal.sent();  // only the backup copy was left
    // The journal is there but has no entry left, so it is set aside without a question.
    EXPECT_FALSE(resumeInterruptedMailing(prompts));
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_TRUE(std::filesystem::exists(dir.file("Quillcast.qcj.old")));
}

}  // namespace
}  // namespace qc::sending
