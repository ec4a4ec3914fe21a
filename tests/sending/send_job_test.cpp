// The send job in simulate mode: validation, the loop's texts, the bar and the
// estimate, the log, Pause, Continue and Stop; no network.
#include <gtest/gtest.h>

#include <filesystem>

#include "sending/message_digest.h"
#include "sending/send_job_fixture.h"

namespace qc::sending::test {
namespace {

// Drives whole mailings through rExecuteClick with Simulate on and checks the windows, the
// prompts, the recipients and the log. The fixture's SetUp comes first because it builds the job
// and its contents; the settings changed afterwards still reach the job. The server name ends in
// .invalid, a reserved domain that does not resolve, so a job that tried to connect would fail.
// Tests look into a running job through hooks on the fakes: recipients.onEntry runs when an entry
// is read, state.onUpdate once per step. rExecuteClick returns when the job has ended or paused,
// so what follows it sees a settled state.
class SimulatedSendTest : public SendJobTest {
protected:
    void SetUp() override {
        SendJobTest::SetUp();
        settings.values[setting::Send::Simulate] = "1";
        settings.values[setting::Mail::Server] = "unreachable.invalid";
    }
};

// Several checks may fail at once, but one box appears and it carries the message of the last
// failing check. The combined cases fix the order: a missing name wins over missing recipients,
// and an empty subject wins over everything else.
TEST_F(SimulatedSendTest, ValidationReportsTheLastFailingCheck) {
    // A case is a set of changes to the valid job from SetUp: settings to overwrite, and flags for
    // the recipients, body or subject to clear.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> settings;
        bool noRecipients, noBody, noSubject;
        const char* error;
    };
    const Case cases[] = {
        {"no recipients", {}, true, false, false, "No recipients selected."},
        {"no server", {{setting::Mail::Server.name, ""}}, false, false, false, "No SMTP server specified."},
        {"no name", {{setting::Mail::FromName.name, ""}}, false, false, false, "No From: name specified."},
        {"no address",
         {{setting::Mail::FromMail.name, ""}},
         false,
         false,
         false,
         "No From: e-mail adress specified."},
        {"no body", {}, false, true, false, "Message body is empty."},
        {"subject and server",
         {{setting::Mail::Server.name, ""}},
         false,
         false,
         true,
         "Message subject is empty."},
        {"all of them",
         {{setting::Mail::Server.name, ""},
          {setting::Mail::FromName.name, ""},
          {setting::Mail::FromMail.name, ""}},
         true,
         true,
         true,
         "Message subject is empty."},
        {"recipients and name",
         {{setting::Mail::FromName.name, ""}},
         true,
         false,
         false,
         "No From: name specified."},
    };
    // A started job replaces the log, so this marker surviving each click shows that validation
    // failed before the log was touched.
    dir.write("Quillcast.log", "old\r\n");
    for (const Case& c : cases) {
        // Each case must start from the valid job, otherwise the gaps of earlier cases would add
        // up and a later check would decide the message. The copies are put back at the end of the
        // round.
        auto saved = settings.values;
        auto savedRecipients = recipients.entries;
        auto savedMessage = message;
        for (const auto& [k, v] : c.settings) settings.values[k] = v;
        if (c.noRecipients) recipients.entries.clear();
        if (c.noBody) message.body.clear();
        if (c.noSubject) message.subjectText.clear();
        // Cleared so that the count of one below covers this click alone.
        prompts.asked.clear();

        job->rExecuteClick();

        ASSERT_EQ(prompts.asked.size(), 1u) << c.what;
        EXPECT_EQ(prompts.asked[0].title, "Error!");
        EXPECT_EQ(prompts.asked[0].text, c.error) << c.what;
        EXPECT_EQ(prompts.asked[0].icon, Icon::Error);
        EXPECT_EQ(prompts.asked[0].buttons, static_cast<Buttons>(Button::Ok));
        EXPECT_TRUE(mainWindow.isEnabled());
        EXPECT_FALSE(form().isVisible());
        EXPECT_EQ(log(), "old\r\n") << "the log is untouched";
        settings.values = saved;
        recipients.entries = savedRecipients;
        message = savedMessage;
    }
    // Blanks are text.
    settings.values[setting::Mail::Server] = " ";
    // A single space passes the emptiness checks for both server and subject, so the job runs
    // without a prompt; in simulate mode the blank server name does no harm.
    message.subjectText = " ";
    prompts.asked.clear();
    job->rExecuteClick();
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(SimulatedSendTest, AnAddressThatCannotGoOutStopsTheJobBeforeItsFirstMail) {
    const struct {
        const char* key;  // nullptr: the entry is the recipients' last
        const char* value;
        const char* error;
    } cases[] = {
        {nullptr, "dan@example.org; Eve <eve>",
         "The recipient dan@example.org; Eve <eve> holds a part that is not an e-mail address: Eve <eve>."},
        {nullptr, "Sales, Berlin", "The recipient Sales, Berlin is not an e-mail address."},
        {setting::Mail::FromMail.name, "Me <me@example.org>",
         "The From: e-mail adress Me <me@example.org> is not an e-mail address."},
        {setting::Mail::Sender.name, "office", "The Sender: office is not an e-mail address."},
        {setting::Mail::ReplyTo.name, "a@example.org, b",
         "The Reply-To: a@example.org, b holds a part that is not an e-mail address: b."},
    };
    dir.write("Quillcast.log", "old\r\n");
    const auto saved = settings.values;
    const auto savedRecipients = recipients.entries;
    for (const auto& c : cases) {
        // The bad recipient goes in last, behind three good ones, so a job that checked each
        // address only when its turn came would already have sent three mails.
        if (c.key)
            settings.values[c.key] = c.value;
        else
            recipients.entries.push_back(c.value);
        prompts.asked.clear();

        job->rExecuteClick();

        ASSERT_EQ(prompts.asked.size(), 1u) << c.value;
        EXPECT_EQ(prompts.asked[0].title, "Error!");
        EXPECT_EQ(prompts.asked[0].text, c.error);
        EXPECT_FALSE(form().isVisible());
        EXPECT_EQ(log(), "old\r\n") << "nothing was sent";
        // Refused entries stay in the list: a recipient case leaves 3 + 1 = 4 entries, a settings
        // case the 3 from SetUp.
        EXPECT_EQ(recipients.count(), static_cast<int>(savedRecipients.size()) + (c.key ? 0 : 1));
        settings.values = saved;
        recipients.entries = savedRecipients;
    }
}

// Four steps for three recipients, as the backup copy counts as a step of its own.
TEST_F(SimulatedSendTest, ThreeRecipientsAndTheBackupInFourSteps) {
    struct Seen {
        std::string message, count, time;
        int bar;
        bool mainEnabled, formVisible;
        int recipientsLeft;
    };
    std::vector<Seen> seen;
    // The hook runs after a step's mail is done but before the next step begins: the entry is
    // already removed and the count raised, while the message still names the mail just sent.
    state.onUpdate = [&](int) {
        seen.push_back({form().message(), form().count(), form().time(), form().progress(),
                        mainWindow.isEnabled(), form().isVisible(), recipients.count()});
    };
    // Entries are also read by the address check, when the progress window is still hidden. The
    // two conditions narrow the hook to reads before the first update with the window up, where
    // the opening texts must stand.
    recipients.onEntry = [&] {
        // The first step's read, not the check of the addresses before the job.
        if (!seen.empty() || !form().isVisible()) return;
        EXPECT_EQ(form().count(), "0 of 4 messages send, 4 messages remaining.");
        EXPECT_EQ(form().time(), "First message is being send.");
        EXPECT_EQ(form().progress(), 0);
    };
    // The clock at the start and after each step: 2 s into the job after the first mail, then 10, 13 and 20.
    const std::int64_t readings[] = {1000, 1002, 1010, 1013, 1020};
    // Each clock call takes the next reading, so the five readings fit one call at the start and
    // one after each of the four steps. A job that reads the clock more often needs more readings
    // here.
    std::size_t reading = 0;
    job->setClock([&] { return readings[reading++]; });

    job->rExecuteClick();

    ASSERT_EQ(seen.size(), 4u);
    // The estimate is elapsed time * steps / steps done, in whole seconds: after step 2, 10 * 4 /
    // 2 = 20 with 10 remaining; after step 3, 13 * 4 / 3 = 17 with 4 remaining. The first step
    // gives no estimate yet and shows zeros. The bar runs to 1000 and trails the count by one
    // step, so it stands at 250 when 2 of 4 are counted.
    const Seen expected[] = {
        {"Sending: Ann <ann@example.org>", "1 of 4 messages send, 3 messages remaining.",
         "0:0:2 of 0:0:0 elapsed, 0:0:0 remaining.", 0, false, true, 2},
        {"Sending: Bob [bob@example.org]", "2 of 4 messages send, 2 messages remaining.",
         "0:0:10 of 0:0:20 elapsed, 0:0:10 remaining.", 250, false, true, 1},
        {"Sending: carl@example.org", "3 of 4 messages send, 1 messages remaining.",
         "0:0:13 of 0:0:17 elapsed, 0:0:4 remaining.", 500, false, true, 0},
        {"Sending backup copy", "4 of 4 messages send, 0 messages remaining.",
         "0:0:20 of 0:0:20 elapsed, 0:0:0 remaining.", 750, false, true, 0},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].message, expected[i].message) << i;
        EXPECT_EQ(seen[i].count, expected[i].count) << i;
        EXPECT_EQ(seen[i].time, expected[i].time) << i;
        EXPECT_EQ(seen[i].bar, expected[i].bar) << i;
        EXPECT_EQ(seen[i].mainEnabled, false) << i;
        EXPECT_EQ(seen[i].formVisible, true) << i;
        EXPECT_EQ(seen[i].recipientsLeft, expected[i].recipientsLeft) << i;
    }
    EXPECT_EQ(form().message(), "Completed!");
    // The last quarter of the bar is filled only when the job completes, as the fourth update
    // still saw 750.
    EXPECT_EQ(form().progress(), 1000);
    EXPECT_FALSE(form().isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_FALSE(job->SendRunning());
    EXPECT_EQ(job->SentCount(), 4);
    EXPECT_TRUE(recipients.entries.empty());
    EXPECT_FALSE(state.changed(Document::Recipients)) << "removing sent entries is no change of the list";
    // The subject is logged with its placeholder unfilled. Bob's entry was typed with square
    // brackets and is logged with angle ones, though the progress window showed it as typed.
    EXPECT_EQ(log(),
              "Subject: Hello {tn}\r\n"
              "Send: Ann <ann@example.org>\r\n"
              "Send: Bob <bob@example.org>\r\n"
              "Send: carl@example.org\r\n"
              "Send: me@example.org\r\n");
    // The last mail is the backup copy, which goes to the sender's own address alone. It has no
    // recipient to take a name from, so {tn} becomes "Member".
    EXPECT_EQ(job->lastMail().envelopeRecipients, std::vector<std::string>{"me@example.org"});
    const transport::HeaderField* subject = job->lastMail().message.field("Subject");
    ASSERT_NE(subject, nullptr);
    EXPECT_EQ(subject->value, "Hello Member");
}

// The number of steps is the recipients plus one whether or not a backup is wanted, so the count
// still reaches 4 of 4 while the log holds three mails.
TEST_F(SimulatedSendTest, WithoutBackupTheLastStepIsCountedButSendsNothing) {
    settings.values[setting::Send::Backup] = "0";
    std::vector<std::string> counts;
    state.onUpdate = [&](int) { counts.push_back(form().count()); };
    job->rExecuteClick();
    ASSERT_EQ(counts.size(), 4u);
    EXPECT_EQ(counts.back(), "4 of 4 messages send, 0 messages remaining.");
    EXPECT_EQ(form().message(), "Completed!");
    EXPECT_EQ(log(),
              "Subject: Hello {tn}\r\nSend: Ann <ann@example.org>\r\nSend: Bob <bob@example.org>\r\n"
              "Send: carl@example.org\r\n");
}

TEST_F(SimulatedSendTest, TheLogReadsBackNamesInEveryScriptAsTyped) {
    // The names are spelled as UTF-8 bytes. A hex escape takes in every hex digit that follows it,
    // so a plain letter such as a or e right after one has to be written as an escape too (\x61,
    // \x65).
    const std::vector<std::string> names = {
        "\xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82w <lukasz@example.pl>",           // Polish
        "Ji\xC5\x99\xC3\xAD \xC5\xA0\xC5\xA5\x61stn\xC3\xBD <jiri@example.cz>",  // Czech
        "J\xC3\xBCrgen Gr\xC3\xB6\xC3\x9F\x65 <juergen@example.de>",             // German
        "\xCE\xA9mega \xCE\x91\xCE\xBB\xCF\x86\xCE\xB1 <omega@example.gr>",      // Greek
        "\xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F <zhenya@example.ru>",                  // Cyrillic
        "\xE5\xB1\xB1\xE7\x94\xB0 <yamada@example.jp>",                          // Japanese
        "Party \xF0\x9F\x8E\x89 <party@example.org>",                            // an emoji
    };
    recipients.entries = names;
    message.subjectText =
        "\xE3\x81\x94\xE6\xA1\x88\xE5\x86\x85 \xE2\x80\x93 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    // Without the backup the log holds just the subject and one line per name, which is what the
    // expected text is built from.
    settings.values[setting::Send::Backup] = "0";
    job->rExecuteClick();
    std::string expected = "Subject: " + message.subjectText + "\r\n";
    for (const auto& name : names) expected += "Send: " + name + "\r\n";
    EXPECT_EQ(log(), expected);
}

// KeepLog governs writing only: with it off the earlier job's file is still deleted and none takes
// its place.
TEST_F(SimulatedSendTest, ANewJobDeletesTheOldLogEvenWithoutLogging) {
    dir.write("Quillcast.log", "Subject: earlier\r\n");
    settings.values[setting::Program::KeepLog] = "0";
    job->rExecuteClick();
    EXPECT_FALSE(std::filesystem::exists(dir.file("Quillcast.log")));
    EXPECT_EQ(form().message(), "Completed!");
}

// The Send that continues a mailing taken back at start-up says when the
// message is no longer the one the mailing sent (an attachment's contents
// count); the person may still go on or not. A mail in doubt the person
// counted as sent is logged with the job.
TEST_F(SimulatedSendTest, TheSendThatContinuesAMailingSaysWhenTheMessageChanged) {
    settings.values[setting::Program::KeepLog] = "1";
    dir.write("programme.txt", "the programme");
    message.files = {dir.file("programme.txt")};
    ResumedMailing resumed;
    resumed.subject = "Club news";
    // The digest is taken while the attachment holds its first text. The file is then rewritten
    // under the same path, so only its contents can tell the two messages apart.
    resumed.digest = messageDigest(message);
    resumed.countedSent = "Dora <dora@example.org>";
    const std::string asked =
        "This Send continues an interrupted mailing. The message has changed since: the mailing sent \"Club "
        "news\". Go on?";

    job->carryMailing(resumed);
    dir.write("programme.txt", "another programme");
    prompts.buttons = {Button::No};
    job->rExecuteClick();
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].text, asked);
    EXPECT_FALSE(form().isVisible()) << "No starts no job";
    EXPECT_EQ(recipients.count(), 3);

    // Answering No does not use up the carried mailing, so the same question has to come again
    // here before Yes lets the job run.
    prompts.buttons = {Button::Yes};
    job->rExecuteClick();
    ASSERT_EQ(prompts.messages().size(), 2u) << "asked again at the next Send";
    EXPECT_EQ(prompts.messages()[1].text, asked);
    EXPECT_EQ(form().message(), "Completed!");
    // The cut falls at the first "Send: ", which "Send?: " does not match. What remains shows that
    // the mail in doubt is logged after the subject and before the job's own first mail.
    EXPECT_EQ(log().substr(0, log().find("Send: ")),
              "Subject: Hello {tn}\r\nSend?: Dora <dora@example.org>\r\n");

    // The message as the mailing sent it asks nothing.
    recipients.entries = {"Ann <ann@example.org>"};
    // Taken again after the rewrite, the digest matches the message as it now is, so the number of
    // prompts must stay at 2.
    resumed.digest = messageDigest(message);
    job->carryMailing(resumed);
    job->rExecuteClick();
    EXPECT_EQ(prompts.messages().size(), 2u);
    EXPECT_EQ(form().message(), "Completed!");
}

// The exception passes out of the click handler, and everything must be as it was before the
// click: main window usable, progress window hidden, all three recipients kept.
TEST_F(SimulatedSendTest, ASubjectLineThatCannotBeWrittenStartsNoJob) {
    std::filesystem::create_directory(dir.file("Quillcast.log"));  // neither deleted nor writable
    EXPECT_THROW(job->rExecuteClick(), EInOutError);
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_FALSE(form().isVisible());
    EXPECT_EQ(recipients.count(), 3);
}

// The click is queued during step 2 and takes effect once that step is finished, so a pause never
// splits a mail. The paused job is not running, yet the main window stays disabled, unlike after
// Stop.
TEST_F(SimulatedSendTest, PauseDuringAStepThenContinue) {
    clickAtStep(2, {"Pause"});
    job->rExecuteClick();
    // The second mail was done when the click was handled: its entry is gone.
    EXPECT_EQ(recipients.entries, std::vector<std::string>{"carl@example.org"});
    EXPECT_EQ(form().message(), "Paused!");
    EXPECT_TRUE(form().isVisible());
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_FALSE(job->SendRunning());
    EXPECT_EQ(job->SentCount(), 2);

    // Opening the window again for this job would reset it; continuing does not.
    std::vector<std::string> atStart;
    recipients.onEntry = [&] { atStart = {form().count(), form().time()}; };
    state.onUpdate = nullptr;
    // The Pause button also continues. Called directly, it runs the rest of the job before it
    // returns, so the hook above has recorded its texts by the next line.
    form().PauseClick();
    // The continued loop opens with the starting texts, and its total is still the whole job's 4,
    // not the 2 steps left.
    EXPECT_EQ(atStart, (std::vector<std::string>{"0 of 4 messages send, 4 messages remaining.",
                                                 "First message is being send."}));
    EXPECT_EQ(form().message(), "Completed!");
    EXPECT_TRUE(recipients.entries.empty());
    EXPECT_TRUE(mainWindow.isEnabled());
    // One subject line and no repeated mail: continuing adds to the log instead of starting a new
    // one.
    EXPECT_EQ(log(),
              "Subject: Hello {tn}\r\nSend: Ann <ann@example.org>\r\nSend: Bob <bob@example.org>\r\n"
              "Send: carl@example.org\r\nSend: me@example.org\r\n");
}

// Only Ann's mail was done at the pause, so the other two entries must survive Stop and can be
// sent by a later job.
TEST_F(SimulatedSendTest, StopWhilePausedKeepsTheUnsentEntries) {
    clickAtStep(1, {"Pause"});
    job->rExecuteClick();
    EXPECT_EQ(form().message(), "Paused!");
    form().StopClick();
    EXPECT_FALSE(form().isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(recipients.entries, (std::vector<std::string>{"Bob [bob@example.org]", "carl@example.org"}));
    // A later click that was queued behind Stop does not bring the job back.
    job->PauseContinue();
    EXPECT_FALSE(job->SendRunning());
    EXPECT_EQ(recipients.count(), 2);
}

TEST_F(SimulatedSendTest, StopDuringAStepEndsAfterThatMail) {
    clickAtStep(1, {"Stop"});
    job->rExecuteClick();
    EXPECT_FALSE(form().isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(recipients.count(), 2);
    // One update means the loop ended before a second step began.
    EXPECT_EQ(state.updates, 1);
}

// With three recipients step 4 is the backup copy. No step is left for Stop to prevent, so the job
// ends as completed with a full bar.
TEST_F(SimulatedSendTest, StopDuringTheBackupStepCompletesTheJob) {
    clickAtStep(4, {"Stop"});
    job->rExecuteClick();
    EXPECT_EQ(form().message(), "Completed!");
    EXPECT_EQ(form().progress(), 1000);
    EXPECT_FALSE(form().isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
}

TEST_F(SimulatedSendTest, PauseAndContinueInOneStepLeaveOneLoopGoing) {
    // The first click pauses and the second continues while the loop of rExecuteClick is still on
    // the stack. The job has to go on in that loop; a second one beside it would show as extra
    // updates or repeated log lines.
    clickAtStep(2, {"Pause", "Pause"});
    job->rExecuteClick();
    EXPECT_EQ(form().message(), "Completed!");
    EXPECT_EQ(state.updates, 4) << "each step ran once";
    EXPECT_EQ(log(),
              "Subject: Hello {tn}\r\nSend: Ann <ann@example.org>\r\nSend: Bob <bob@example.org>\r\n"
              "Send: carl@example.org\r\nSend: me@example.org\r\n");

    // A Continue in the backup step neither sends a second copy nor leaves the job running.
    recipients.entries = {"x@example.org"};
    // One recipient makes two steps, so step 2 is the backup copy. A pause that arrives there has
    // nothing left to hold back, and the job completes instead of waiting.
    clickAtStep(2, {"Pause"});
    // The count still holds the first job's four updates; reset, the 2 expected below stands for
    // this job alone.
    state.updates = 0;
    job->rExecuteClick();
    EXPECT_EQ(state.updates, 2);
    EXPECT_EQ(form().message(), "Completed!");
    EXPECT_FALSE(job->SendRunning());
    EXPECT_EQ(log(), "Subject: Hello {tn}\r\nSend: x@example.org\r\nSend: me@example.org\r\n");
}

TEST_F(SimulatedSendTest, ShowingTheWindowForANewJobResetsIt) {
    // Leftovers of a finished job, put in by hand, so that the opening message can only come from
    // a reset.
    form().setMessage("Completed!");
    form().setCount("x");
    form().setTime("y");
    form().setProgress(1000);
    std::vector<std::string> before;
    // Only the first read with the window visible is kept. Reads by the address check come before
    // the window is shown, and later ones would overwrite the opening message with a "Sending:"
    // text.
    recipients.onEntry = [&] {
        if (before.empty() && form().isVisible()) before = {form().message()};
    };
    job->rExecuteClick();
    EXPECT_EQ(before, std::vector<std::string>{"No messages send."});
}

}  // namespace
}  // namespace qc::sending::test
