/*
 * Plays whole mailing jobs as text and compares the result with lists of expected lines. `play`
 * reads events as words, makes the matching calls on one MailingRun and writes a line for each
 * command that comes back. The run carries the state from one event to the next, so order matters:
 * a job is started, its loop entered and begun, then steps are asked for and their outcomes
 * reported, until the loop ends and is left. Calls that return nothing show only in what later
 * ones give. A second table replays scripts to look at the phase and the step count instead.
 */
#include "sending/mailing_run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sending/mailing_run_lines.h"

namespace qc::sending {
namespace {

using test::line;
using Kind = MailingRun::Command::Kind;
using Outcome = MailingRun::Outcome;

// Plays a script of events on a fresh run and writes each event's commands
// (and what the loop is told to do next) as lines. Events: "start N",
// "enter", "begin" (backup on), "begin-nobackup", "next", "next-ahead" (a
// mail let go on behind the last one is on the wire), "sent", "aside",
// "held", "deferred", "interrupted", "taken", "backup", "settle", "end",
// "end-logout", "pause", "stop", "quit" (a stop that keeps the journal),
// "wire", "unwire", "noted", "left"; "doubt-sent", "doubt-sent-before" and
// "doubt-again" answer the question about the mail in doubt to ann@example.org
// (before a Continue, before a job with the entry third, to send it again).
std::vector<std::string> play(const std::vector<std::string>& events, MailingRun& run) {
    std::vector<std::string> out;
    // Keeps the order the run gave, which the tests compare too. An event without commands, such
    // as "interrupted" after a Stop, leaves no line to mark its place.
    const auto add = [&](const MailingRun::Commands& commands) {
        for (const MailingRun::Command& c : commands) out.push_back(line(c));
    };
    // Commands are only written down, not carried out. After "run loop" the script itself has to
    // give the "enter" that would follow, and after "abort mail" the "unwire".
    for (const std::string& event : events) {
        std::istringstream in(event);
        std::string name;
        // Only "start" comes with a number; for the other events the second read finds the input
        // at its end and n stays 0, unused.
        int n = 0;
        in >> name >> n;
        if (name == "start")
            add(run.start(n));
        else if (name == "enter")
            out.push_back(run.enterLoop() ? "loop entered" : "loop refused");
        else if (name == "begin")
            add(run.loopBegins({}));
        else if (name == "begin-nobackup")
            add(run.loopBegins({.backup = false}));
        else if (name == "next" || name == "next-ahead") {
            // Choosing a step and beginning it are two calls. The chosen step is written first and
            // then handed back for its commands, so "step recipient 0" stands before "sending 0".
            const MailingRun::Step step = run.nextStep(name == "next-ahead");
            // `at` is the entry's present place in the list, not a running number. Behind a held
            // mail the next step is recipient 1, but after a plain "sent" it is recipient 0 again,
            // because the entry before it has been removed.
            switch (step.kind) {
                case MailingRun::Step::Kind::None: out.push_back("step none"); break;
                case MailingRun::Step::Kind::Recipient:
                    out.push_back("step recipient " + std::to_string(step.at));
                    break;
                case MailingRun::Step::Kind::Backup:
                    // The backup step exists even when no copy goes out: after "begin-nobackup"
                    // `mails` is false and the step only moves the bar and the counts, so one
                    // recipient still makes 2 messages.
                    out.push_back(step.mails ? "step backup" : "step backup counted");
                    break;
            }
            add(run.stepBegins(step));
        } else if (name == "sent")
            add(run.recipientDone(Outcome::Sent));
        else if (name == "aside")
            add(run.recipientDone(Outcome::SetAside));
        else if (name == "held")
            add(run.recipientDone(Outcome::Held));
        else if (name == "deferred")
            add(run.recipientDone(Outcome::Deferred));
        else if (name == "interrupted")
            add(run.recipientDone(Outcome::Interrupted));
        else if (name == "taken")
            add(run.heldTaken());
        else if (name == "backup")
            add(run.backupDone());
        else if (name == "settle") {
            // The result serves as the index, so the texts must follow the numeric order of
            // settleHeld's values: nothing held, a held mail that still goes, one dropped after a
            // Stop. A value added or moved there needs the same change here.
            const char* held[] = {"held none", "held goes", "held dropped"};
            out.push_back(held[static_cast<int>(run.settleHeld())]);
        } else if (name == "end")
            add(run.loopEnds(false));
        else if (name == "end-logout")
            add(run.loopEnds(true));
        else if (name == "pause")
            add(run.pauseContinue());
        else if (name == "stop")
            add(run.stop());
        else if (name == "quit")
            add(run.stop(true));
        else if (name == "wire")
            run.mailBegins();
        else if (name == "unwire")
            run.mailEnds();
        else if (name == "noted")
            run.sentNotedAhead();
        else if (name == "doubt-sent")
            add(run.inDoubtAnswered("ann@example.org", 0, false, false, true));
        else if (name == "doubt-sent-before")
            add(run.inDoubtAnswered("ann@example.org", 2, true, false, true));
        else if (name == "doubt-again")
            add(run.inDoubtAnswered("ann@example.org", 0, false, true, true));
        else if (name == "left")
            run.loopLeft();
        else
            ADD_FAILURE() << "no such event: " << event;
    }
    return out;
}

// The lines of a step counted with `sent` steps before it.
std::vector<std::string> counted(int sent, int bar, const std::string& count) {
    // The bar shows the share done before this step, in thousandths without the fraction, while
    // the count text already includes the step. The second step of two gives 1 * 1000 / 2 = 500
    // beside "2 of 2", the second of three 1 * 1000 / 3 = 333 beside "2 of 3".
    return {"bar " + std::to_string(bar), "count " + count, "step time " + std::to_string(sent), "status"};
}

// Joins the pieces of an expected list from left to right. `a` is taken by value, so the shared
// constants below stay unchanged. A bare brace list cannot be an operand of +, hence the
// spelled-out vector type in the cases.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The answer to "start", the same for one recipient and for two. The main window has to go back to
// 1 wherever a job completes or is stopped.
const std::vector<std::string> kStarted = {"main window 0", "show window"};
// Covers two events, "enter" and "begin", and fits only a job with one recipient: 1 mail plus the
// backup step gives "0 of 2". Scripts with "start 2" write their own lines with 2 + 1 = 3.
const std::vector<std::string> kLoopBegins1 = {"loop entered",
                                               "count 0 of 2 messages send, 2 messages remaining.",
                                               "time First message is being send.", "bar 0"};
// What a mail that went leaves behind, in this order. The index is 0 because the job works from
// the front of the list. A recipient set aside gives only the middle line; a mail the journal
// already has as sent leaves out the last.
const std::vector<std::string> kDone = {"count against day", "remove entry 0", "journal sent"};
// Fits an end without logout; "end-logout" puts "end session" between the bar and the closing
// window. The 0 in "end job 0" lets the journal go, while quitting gives 1 and keeps it.
const std::vector<std::string> kCompleted = {"message Completed!", "bar 1000", "hide window", "main window 1",
                                             "end job 0"};

// Pause and Continue are one event: the first "pause" asks the loop to stop, the next gives "run
// loop". Whether a new loop may then start depends on "left": after it "enter" is accepted,
// without it the old loop is still running and "enter" is refused.
TEST(MailingRun, EventsGiveTheCommandsOfTheSendJob) {
    struct Case {
        const char* what;
        std::vector<std::string> events;
        // The lines of all events in one list. A Stop between mails gives "end session" and "end
        // job" itself; with a mail on the wire it gives "abort mail" instead, and "end job" comes
        // only from the later "end".
        std::vector<std::string> commands;
    };
    // The script with a held end shows how indexes shift. The first mail is held and its entry
    // stays at 0, so the next step is recipient 1. "taken" removes entry 0 and counts "1 of 3";
    // the second entry moves up to 0, and its "sent" removes entry 0 again with "2 of 3". If the
    // end is not taken, nothing was removed and recipient 0 comes up once more.
    const Case cases[] = {
        {"one recipient and the backup copy: the entry goes after its mail, the bar and counts follow each "
         "step",
         {"start 1", "enter", "begin", "next", "sent", "next", "backup", "next", "settle", "end"},
         kStarted + kLoopBegins1 + std::vector<std::string>{"step recipient 0", "sending 0"} + kDone +
             counted(0, 0, "1 of 2 messages send, 1 messages remaining.") +
             std::vector<std::string>{"step backup", "message Sending backup copy"} +
             counted(1, 500, "2 of 2 messages send, 0 messages remaining.") +
             std::vector<std::string>{"step none", "held none"} + kCompleted},
        {"backup off: the last step is counted without a mail; logout ends the session before the window "
         "closes",
         {"start 1", "enter", "begin-nobackup", "next", "sent", "next", "backup", "end-logout"},
         kStarted + kLoopBegins1 + std::vector<std::string>{"step recipient 0", "sending 0"} + kDone +
             counted(0, 0, "1 of 2 messages send, 1 messages remaining.") +
             std::vector<std::string>{"step backup counted"} +
             counted(1, 500, "2 of 2 messages send, 0 messages remaining.") +
             std::vector<std::string>{"message Completed!", "bar 1000", "end session", "hide window",
                                      "main window 1", "end job 0"}},
        {"a refused recipient set aside leaves the list uncounted against the day and out of the journal's "
         "sent",
         {"start 1", "enter", "begin", "next", "aside"},
         kStarted + kLoopBegins1 +
             std::vector<std::string>{"step recipient 0", "sending 0", "remove entry 0"} +
             counted(0, 0, "1 of 2 messages send, 1 messages remaining.")},
        {"Pause during a mail: the mail finishes, its entry goes, the loop stops with Paused! and the job "
         "stays",
         {"start 1", "enter", "begin", "next", "pause", "sent", "next", "end", "left"},
         kStarted + kLoopBegins1 +
             std::vector<std::string>{"step recipient 0", "sending 0", "drop ahead 0", "recheck waits"} +
             kDone + counted(0, 0, "1 of 2 messages send, 1 messages remaining.") +
             std::vector<std::string>{"step none", "message Paused!"}},
        {"Continue after a pause runs the loop again from the next step with the first texts",
         {"start 1", "enter", "begin", "pause", "end", "left", "pause", "enter", "begin", "next"},
         kStarted + kLoopBegins1 +
             std::vector<std::string>{"drop ahead 0", "recheck waits", "message Paused!", "run loop"} +
             kLoopBegins1 + std::vector<std::string>{"step recipient 0", "sending 0"}},
        {"Pause and Continue within one step: no second loop, the running one goes on",
         {"start 1", "enter", "begin", "pause", "pause", "enter", "next"},
         kStarted + kLoopBegins1 +
             std::vector<std::string>{"drop ahead 0", "recheck waits", "run loop", "loop refused",
                                      "step recipient 0", "sending 0"}},
        {"a mail let go on behind the last one keeps the loop going after a Pause",
         {"start 2", "enter", "begin", "pause", "next", "next-ahead"},
         kStarted + std::vector<std::string>{"loop entered",
                                             "count 0 of 3 messages send, 3 messages remaining.",
                                             "time First message is being send.", "bar 0", "drop ahead 0",
                                             "recheck waits", "step none", "step recipient 0", "sending 0"}},
        {"Stop between mails: the window closes, the idle session says goodbye, the journal goes",
         {"start 1", "enter", "begin", "stop", "next", "pause"},
         kStarted + kLoopBegins1 +
             std::vector<std::string>{"drop ahead 1", "recheck waits", "hide window", "main window 1",
                                      "end session", "settle stopped ahead", "end job 0", "step none"}},
        {"Stop during a mail ends its connection; the job ends once the mail's outcome is known",
         {"start 1", "enter", "begin", "wire", "stop", "unwire", "interrupted", "settle", "end"},
         kStarted + kLoopBegins1 +
             std::vector<std::string>{"drop ahead 1", "recheck waits", "abort mail", "hide window",
                                      "main window 1", "settle stopped ahead", "held none", "end job 0",
                                      "message Paused!"}},
        {"quitting during a mail keeps the journal",
         {"start 1", "enter", "begin", "wire", "quit", "unwire", "end"},
         kStarted + kLoopBegins1 +
             std::vector<std::string>{"drop ahead 1", "recheck waits", "abort mail", "hide window",
                                      "main window 1", "settle stopped ahead", "end job 1",
                                      "message Paused!"}},
        {"quitting while paused keeps the journal; a later Pause click does nothing",
         {"start 1", "enter", "begin", "pause", "end", "left", "quit", "pause"},
         kStarted + kLoopBegins1 +
             std::vector<std::string>{"drop ahead 0", "recheck waits", "message Paused!", "drop ahead 1",
                                      "recheck waits", "hide window", "main window 1", "end session",
                                      "settle stopped ahead", "end job 1"}},
        {"a held end: the next entry's mail carries it; once taken, the first entry is logged, removed and "
         "counted",
         {"start 2", "enter", "begin", "next", "held", "next", "taken", "sent", "next"},
         kStarted +
             std::vector<std::string>{"loop entered", "count 0 of 3 messages send, 3 messages remaining.",
                                      "time First message is being send.", "bar 0", "step recipient 0",
                                      "sending 0", "step recipient 1", "sending 1", "log sent"} +
             kDone + counted(0, 0, "1 of 3 messages send, 2 messages remaining.") +
             std::vector<std::string>{"journal mail begins"} + kDone +
             counted(1, 333, "2 of 3 messages send, 1 messages remaining.") +
             std::vector<std::string>{"step backup", "message Sending backup copy"}},
        {"a held end not taken: the next mail goes as the first entry's own",
         {"start 2", "enter", "begin", "next", "held", "next", "deferred", "next"},
         kStarted + std::vector<std::string>{"loop entered",
                                             "count 0 of 3 messages send, 3 messages remaining.",
                                             "time First message is being send.", "bar 0", "step recipient 0",
                                             "sending 0", "step recipient 1", "sending 1", "step recipient 0",
                                             "sending 0"}},
        {"a held end at a Pause goes alone before the loop ends; after a Stop it never goes",
         {"start 2", "enter", "begin", "next", "held", "pause", "next", "settle", "stop", "settle"},
         kStarted +
             std::vector<std::string>{"loop entered", "count 0 of 3 messages send, 3 messages remaining.",
                                      "time First message is being send.", "bar 0", "step recipient 0",
                                      "sending 0", "drop ahead 0", "recheck waits", "step none", "held goes",
                                      "drop ahead 1", "recheck waits", "hide window", "main window 1",
                                      "end session", "settle stopped ahead", "end job 0", "held none"}},
        {"held, then stopped before its end went: the held mail is dropped",
         {"start 2", "enter", "begin", "next", "held", "stop", "settle"},
         kStarted + std::vector<std::string>{"loop entered",
                                             "count 0 of 3 messages send, 3 messages remaining.",
                                             "time First message is being send.", "bar 0", "step recipient 0",
                                             "sending 0", "drop ahead 1", "recheck waits", "hide window",
                                             "main window 1", "end session", "settle stopped ahead",
                                             "end job 0", "held dropped"}},
        {"the journal took the mail as sent when the one behind it was let go on: not noted twice",
         {"start 2", "enter", "begin", "next", "noted", "sent", "next", "sent"},
         kStarted +
             std::vector<std::string>{"loop entered", "count 0 of 3 messages send, 3 messages remaining.",
                                      "time First message is being send.", "bar 0", "step recipient 0",
                                      "sending 0", "count against day", "remove entry 0"} +
             counted(0, 0, "1 of 3 messages send, 2 messages remaining.") +
             std::vector<std::string>{"step recipient 0", "sending 0"} + kDone +
             counted(1, 333, "2 of 3 messages send, 1 messages remaining.")},
        {"an error leaves the job halted; Pause then Continue runs it again from the failing entry",
         {"start 1", "enter", "begin", "next", "left", "pause", "pause", "enter", "begin", "next"},
         kStarted + kLoopBegins1 +
             std::vector<std::string>{"step recipient 0", "sending 0", "drop ahead 0", "recheck waits",
                                      "run loop"} +
             kLoopBegins1 + std::vector<std::string>{"step recipient 0", "sending 0"}},
        {"a mail in doubt counted as sent before a Continue is a step of its own, logged and in the journal",
         {"start 1", "enter", "doubt-sent", "begin", "next"},
         kStarted +
             std::vector<std::string>{"loop entered", "remove entry 0", "log Send?: ann@example.org",
                                      "journal sent", "sync journal"} +
             counted(0, 0, "1 of 2 messages send, 1 messages remaining.") +
             std::vector<std::string>{"count 0 of 2 messages send, 2 messages remaining.",
                                      "time First message is being send.", "bar 0", "step backup",
                                      "message Sending backup copy"}},
        {"a mail in doubt counted as sent before a job leaves the list and goes to the job's log",
         {"doubt-sent-before", "start 1"},
         std::vector<std::string>{"remove entry 2", "counted sent before job ann@example.org"} + kStarted},
        {"a mail in doubt to send again: the journal has it off the wire at once, nothing else changes",
         {"start 1", "enter", "doubt-again", "begin", "next"},
         kStarted + std::vector<std::string>{"loop entered", "journal not sent 1"} +
             std::vector<std::string>{"count 0 of 2 messages send, 2 messages remaining.",
                                      "time First message is being send.", "bar 0", "step recipient 0",
                                      "sending 0"}},
    };
    for (const Case& c : cases) {
        // A new run for each case, or the phase, the counts and a held mail would carry over from
        // the script before.
        MailingRun run;
        EXPECT_EQ(play(c.events, run), c.commands) << c.what;
    }
}

// Paused and Halted both mean that the loop was left with entries still to go; the difference is a
// "pause" before the "left". A stopped and a completed job are both back at Idle, so the phase
// alone does not tell how a job ended.
TEST(MailingRun, PhasesFollowTheJob) {
    struct Case {
        const char* what;
        std::vector<std::string> events;
        MailingRun::Phase phase;
        // Counts steps, not list entries: one recipient and the backup step make 2. The number can
        // still be read after the job is complete.
        int sent;
    };
    const Case cases[] = {
        {"before any job", {}, MailingRun::Phase::Idle, 0},
        {"running", {"start 2", "enter", "begin", "next", "sent"}, MailingRun::Phase::Running, 1},
        {"paused between mails", {"start 2", "enter", "pause", "end", "left"}, MailingRun::Phase::Paused, 0},
        {"halted by a mail's error", {"start 2", "enter", "left"}, MailingRun::Phase::Halted, 0},
        {"stopped", {"start 2", "enter", "stop"}, MailingRun::Phase::Idle, 0},
        {"complete",
         {"start 1", "enter", "begin", "next", "sent", "next", "backup", "end"},
         MailingRun::Phase::Idle,
         2},
    };
    for (const Case& c : cases) {
        MailingRun run;
        // The lines are dropped here. The run is passed by reference, so its state can be asked
        // for after the script.
        play(c.events, run);
        EXPECT_EQ(run.phase(), c.phase) << c.what;
        EXPECT_EQ(run.sentCount(), c.sent) << c.what;
    }
}

}  // namespace
}  // namespace qc::sending
