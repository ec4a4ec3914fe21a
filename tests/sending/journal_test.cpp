// The job journal: what it writes, what it reads back after the program or
// the power ended at any point, and the questions it asks at start-up.
#include "sending/journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/file_error.h"
#include "sending/power_cut_files.h"
#include "sending/resume.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace qc::sending {
namespace {

const std::vector<std::string> kEntries = {"Ann <ann@example.org>", "Bob <bob@example.org>",
                                           "Carl <carl@example.org>"};

class JournalTest : public ::testing::Test {
protected:
    qc::test::TempDir dir;
    void SetUp() override { dir.enter(); }
    // Reads the file anew each time, so a test sees what a restarted program would find and not
    // what the journal object remembers.
    JournalState onDisk() { return parseJournal(dir.read(kJournalName)); }
};

TEST_F(JournalTest, FollowsEveryMailOnDisk) {
    JobJournal journal;
    journal.start("Hello {tn}", kEntries, {}, "d1");
    JournalState s = onDisk();
    EXPECT_EQ(s.subject, "Hello {tn}");
    EXPECT_EQ(s.digest, "d1");
    EXPECT_EQ(s.total, 3);
    EXPECT_EQ(s.remaining, kEntries);
    EXPECT_FALSE(s.inDoubt);

    journal.beforeMail();

    journal.dataBegins();
    s = onDisk();
    EXPECT_TRUE(s.inDoubt) << "the data of a mail is known before it goes";
    EXPECT_EQ(s.remaining.front(), kEntries[0]);
    journal.notSent();
    EXPECT_FALSE(onDisk().inDoubt) << "a mail that failed before its end is not in doubt";

    journal.beforeMail();

    journal.dataBegins();
    journal.sent();
    journal.beforeMail();
    journal.dataBegins();
    journal.refused("550 no such user");
    s = onDisk();
    EXPECT_EQ(s.sent, 1);
    EXPECT_FALSE(s.inDoubt);
    EXPECT_EQ(s.remaining, (std::vector<std::string>{kEntries[2]}));
    EXPECT_EQ(s.refused, (std::vector<Refusal>{{kEntries[1], "550 no such user"}}));
    EXPECT_EQ(journal.snapshot().remaining, s.remaining);

    journal.finish();
    EXPECT_FALSE(std::filesystem::exists(dir.file(kJournalName)));
    // A job that leaves a mail in doubt keeps its file for the next start.
    journal.start("Hello", kEntries);
    journal.beforeMail();
    journal.dataBegins();
    journal.keep();
    EXPECT_TRUE(onDisk().inDoubt);
}

// The program or the power may end in the middle of a record: what is torn
// or garbled, and everything after it, was never written whole, and the
// state before it stands.
TEST_F(JournalTest, ATornOrGarbledTailIsReadUpToItsLastWholeRecord) {
    JournalState s;
    s.subject = "Hi";
    s.total = 2;
    s.remaining = {"a@x.y", "b@x.y"};
    const std::string snapshot = formatJournal(s);
    for (const std::string& tail : {std::string("D\nK\nD\nR\t55"), std::string("D\nK\nD\n\0\0\0\0", 10),
                                    std::string("D\nK\nD\nZ\nK\n"), std::string("D\nK\nD\n\0\0\nK\n", 10)}) {
        const JournalState read = parseJournal(snapshot + tail);
        EXPECT_EQ(read.sent, 1);
        EXPECT_EQ(read.remaining, (std::vector<std::string>{"b@x.y"}));
        EXPECT_TRUE(read.inDoubt);
    }
    // Records beyond the entries are garbled too.
    EXPECT_EQ(parseJournal(snapshot + "K\nK\nK\nK\n").sent, 2);
}

TEST_F(JournalTest, TextWithoutAWholeSnapshotCannotBeRead) {
    JournalState s;
    s.remaining = {"a@x.y"};
    const std::string good = formatJournal(s);
    for (const std::string& bad :
         {std::string(), std::string("Quillcast.qcr\r\n"), good.substr(0, good.size() - 2),
          std::string("Quillcast job journal\nZ\n.\n"), std::string(good.size(), '\0')})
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
    for (int i = 0; i < 9990; ++i) {
        journal.beforeMail();
        journal.dataBegins();
        journal.sent();
    }
    EXPECT_LT(std::filesystem::file_size(dir.file(kJournalName)), full / 2);
    const JournalState s = onDisk();
    EXPECT_EQ(s.sent, 9990);
    EXPECT_EQ(s.remaining, std::vector<std::string>(entries.end() - 10, entries.end()));
}

// Records go over the zeros that fill up the file's last block, so that a
// mail's sync need not write the file's size; a record past them fills up
// its own block.
TEST_F(JournalTest, RecordsGoOverTheZerosThatFillUpTheLastBlock) {
    for (const std::size_t block : {std::size_t(2), std::size_t(4096)}) {
        JobJournal journal;
        journal.setBlock(block);
        journal.start("Hello", kEntries);
        const auto before = std::filesystem::file_size(dir.file(kJournalName));
        for (int i = 0; i < 2; ++i) {
            journal.beforeMail();
            journal.dataBegins();
            journal.sent();
        }
        const JournalState s = onDisk();
        EXPECT_EQ(s.sent, 2);
        EXPECT_EQ(s.remaining, (std::vector<std::string>{kEntries[2]}));
        const auto after = std::filesystem::file_size(dir.file(kJournalName));
        EXPECT_EQ(before % block, 0u);
        if (block > 2)
            EXPECT_EQ(after, before);
        else
            EXPECT_GT(after, before);
        journal.finish();
    }
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenStopsTheJobBeforeItStarts) {
    JobJournal journal(dir.file("no such folder/Quillcast.qcj"));
    try {
        journal.start("Hello", kEntries);
        ADD_FAILURE() << "the journal was written";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + dir.file("no such folder/Quillcast.qcj"));
    }
    EXPECT_FALSE(journal.active());
    EXPECT_NO_THROW(journal.beforeMail());
}

// The power fails at each operation of a mailing in turn (its snapshots
// rewritten as it goes), and the disk keeps only what was synced, the rest
// lost, torn or zeros. Resumed from what the disk holds, every recipient
// then has one mail, except at most one whose mail may have gone: that one
// the resume names, and it is not sent again unasked. Each mail goes on its
// own, or begins behind the one before: its "about to send" is then written
// with that one's "sent", and synced while its envelope goes or, should its
// data come first, as its data begins.
TEST(JournalPowerCut, ResumingMailsEveryRecipientOnceExceptOneNamedInDoubt) {
    using test::PowerCutFiles;
    enum class Order { Alone, BehindSyncedMeanwhile, BehindSyncedAtData };
    const std::vector<std::string> entries = {"a@x.y", "b@x.y", "c@x.y", "d@x.y", "e@x.y", "f@x.y"};
    // Blocks the whole journal fits in, or so short that nearly every record fills up another.
    for (const std::size_t block : {std::size_t(3), std::size_t(4096)})
        for (const Order order : {Order::Alone, Order::BehindSyncedMeanwhile, Order::BehindSyncedAtData})
            for (const PowerCutFiles::Tail tail :
                 {PowerCutFiles::Tail::Lost, PowerCutFiles::Tail::Torn, PowerCutFiles::Tail::Zeros})
                for (int cutAt = 0;; ++cutAt) {
                    SCOPED_TRACE("power cut at operation " + std::to_string(cutAt) + ", tail " +
                                 std::to_string(static_cast<int>(tail)) + ", order " +
                                 std::to_string(static_cast<int>(order)) + ", block " +
                                 std::to_string(block));
                    PowerCutFiles files(cutAt, tail);
                    std::map<std::string, int> received;
                    try {
                        JobJournal journal(kJournalName, files);
                        journal.setRewriteAfter(1);
                        journal.setBlock(block);
                        journal.start("Club news", entries, {}, "d1");
                        journal.beforeMail();
                        for (std::size_t i = 0; i < entries.size(); ++i) {
                            journal.dataBegins();
                            ++received[entries[i]];  // the server took it
                            // The sync begun meanwhile, now of nothing more.
                            if (order == Order::BehindSyncedAtData && i > 0) journal.sync();
                            journal.sent();
                            journal.beforeMail();
                            if (order != Order::Alone && i + 1 < entries.size()) {
                                journal.dataMayBegin();
                                if (order == Order::BehindSyncedMeanwhile) journal.sync();
                            }
                        }
                        journal.finish();
                    } catch (const PowerCutFiles::Cut&) {
                    }
                    if (!files.cut()) break;  // every operation has had its cut
                    const std::optional<std::string> text = files.afterCut(kJournalName);
                    if (!text) {
                        EXPECT_TRUE(received.empty()) << "no mail goes before its job's journal lasts";
                        continue;
                    }
                    JournalState state;
                    ASSERT_NO_THROW(state = parseJournal(*text));
                    EXPECT_EQ(state.subject, "Club news");
                    const std::string named = state.inDoubt ? state.remaining.front() : "";
                    for (const std::string& entry : state.remaining)
                        if (entry != named) ++received[entry];
                    for (const std::string& entry : entries)
                        if (entry == named)
                            EXPECT_LE(received[entry], 1) << entry;
                        else
                            EXPECT_EQ(received[entry], 1) << entry;
                }
}

TEST(ResumeQuestion, CountsTheMailsAndSaysWhenTheMessageChanged) {
    JournalState s;
    s.subject = "Club news";
    s.total = 10000;
    s.sent = 4180;
    s.remaining.assign(5820, "x@y.z");
    const std::string asked =
        "A mailing was interrupted: 4180 of 10000 mails were sent. Put the 5820 remaining recipients into "
        "the "
        "recipient list?";
    EXPECT_EQ(resumeQuestion(s, "d1"), asked);
    s.digest = "d1";
    EXPECT_EQ(resumeQuestion(s, "d1"), asked);
    EXPECT_EQ(resumeQuestion(s, "d2"),
              asked + "\nThe message has changed since: the mailing sent \"Club news\".");
    // One recipient left is one recipient.
    s.sent = 9999;
    s.remaining.assign(1, "x@y.z");
    EXPECT_EQ(
        resumeQuestion(s, ""),
        "A mailing was interrupted: 9999 of 10000 mails were sent. Put the 1 remaining recipient into the "
        "recipient list?");
    EXPECT_EQ(inDoubtQuestion("Bob <bob@x.y>"),
              "The mail to Bob <bob@x.y> may have been delivered: the connection ended before the server "
              "confirmed it. Send it again?");
}

class ResumeTest : public JournalTest {
protected:
    qc::test::FakePrompts prompts;
    void writeJournal(bool inDoubt) {
        JobJournal journal;
        journal.start("Hello", kEntries);
        journal.beforeMail();
        journal.dataBegins();
        journal.sent();
        if (inDoubt) {
            journal.beforeMail();
            journal.dataBegins();
        }
    }
};

// The mail in doubt is asked about once the mailing is taken back: sent
// again (it stays first) or counted as sent. Each journal set aside keeps
// a name of its own.
TEST_F(ResumeTest, YesGivesTheRemainingEntriesAndTheMailInDoubtIsAskedAbout) {
    struct Case {
        std::vector<Button> answers;
        std::vector<std::string> remaining;  // none: nothing resumed
        const char* countedSent;
    };
    const Case cases[] = {
        {{Button::Yes, Button::Yes}, {kEntries[1], kEntries[2]}, nullptr},
        {{Button::Yes, Button::No}, {kEntries[2]}, kEntries[1].c_str()},
        {{Button::No}, {}, nullptr},
    };
    int setAside = 0;
    for (const Case& c : cases) {
        writeJournal(true);
        prompts = qc::test::FakePrompts();
        prompts.buttons.assign(c.answers.begin(), c.answers.end());
        const auto resumed = resumeInterruptedMailing(prompts);
        const auto& asked = prompts.messages();
        ASSERT_EQ(asked.size(), c.answers.size());
        EXPECT_EQ(asked[0].title, "Warning");
        EXPECT_EQ(asked[0].icon, Icon::Warning);
        EXPECT_EQ(asked[0].buttons, Button::Yes | Button::No);
        EXPECT_EQ(
            asked[0].text,
            "A mailing was interrupted: 1 of 3 mails were sent. Put the 2 remaining recipients into the "
            "recipient list?");
        if (asked.size() > 1) {
            EXPECT_EQ(asked[1].text, inDoubtQuestion(kEntries[1]));
            EXPECT_EQ(asked[1].buttons, Button::Yes | Button::No);
        }
        if (c.remaining.empty()) {
            EXPECT_FALSE(resumed);
        } else {
            ASSERT_TRUE(resumed);
            EXPECT_EQ(resumed->remaining, c.remaining);
            EXPECT_FALSE(resumed->inDoubt);
            EXPECT_EQ(resumed->countedSent.value_or(""), c.countedSent ? c.countedSent : "");
        }
        if (c.remaining.empty()) {
            EXPECT_FALSE(std::filesystem::exists(dir.file("Quillcast.qcj")));
            const std::string aside = "Quillcast.qcj." + std::to_string(++setAside);
            EXPECT_EQ(parseJournal(dir.read(aside)).remaining.size(), 2u) << aside;
            // Declined once: the next start asks nothing.
            EXPECT_FALSE(resumeInterruptedMailing(prompts));
            EXPECT_EQ(prompts.messages().size(), c.answers.size());
        } else {
            // Taken back, the journal stays until a Send continues the mailing:
            // a program that ends before that (killed at the question about the
            // mail in doubt, say) has it offered again, the mail in doubt too.
            EXPECT_EQ(parseJournal(dir.read("Quillcast.qcj")).remaining.size(), 2u);
            prompts = qc::test::FakePrompts();
            prompts.buttons.assign(c.answers.begin(), c.answers.end());
            const auto again = resumeInterruptedMailing(prompts);
            ASSERT_TRUE(again);
            EXPECT_EQ(again->remaining, c.remaining);
            EXPECT_EQ(prompts.messages().size(), c.answers.size());
            std::filesystem::remove(dir.file("Quillcast.qcj"));
        }
    }
}

TEST_F(ResumeTest, AnUnreadableJournalIsSetAsideWithAMessage) {
    dir.write("Quillcast.qcj.1", "an older one\n");
    dir.write("Quillcast.qcj", "not a journal\n");
    EXPECT_FALSE(resumeInterruptedMailing(prompts));
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].text,
              "The journal of an interrupted mailing cannot be read. It is kept as Quillcast.qcj.2.");
    EXPECT_EQ(prompts.messages()[0].buttons, static_cast<Buttons>(Button::Ok));
    EXPECT_EQ(dir.read("Quillcast.qcj.2"), "not a journal\n");
    EXPECT_EQ(dir.read("Quillcast.qcj.1"), "an older one\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("Quillcast.qcj")));
}

TEST_F(ResumeTest, NoJournalOrNothingLeftAsksNothing) {
    EXPECT_FALSE(resumeInterruptedMailing(prompts));
    JobJournal journal;
    journal.start("Hello", {kEntries[0]});
    journal.beforeMail();
    journal.dataBegins();
    journal.sent();  // only the backup copy was left
    EXPECT_FALSE(resumeInterruptedMailing(prompts));
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_TRUE(std::filesystem::exists(dir.file("Quillcast.qcj.1")));
}

}  // namespace
}  // namespace qc::sending
