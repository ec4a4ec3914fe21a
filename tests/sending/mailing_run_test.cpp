#include "sending/mailing_run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sending/send_progress.h"

namespace qc::sending {
namespace {

using Kind = MailingRun::Command::Kind;
using Outcome = MailingRun::Outcome;

std::string kindName(Kind kind) {
    switch (kind) {
        case Kind::ShowWindow: return "show window";
        case Kind::HideWindow: return "hide window";
        case Kind::ShowMessage: return "message";
        case Kind::ShowSending: return "sending";
        case Kind::ShowCount: return "count";
        case Kind::ShowTime: return "time";
        case Kind::ShowStepTime: return "step time";
        case Kind::ShowProgress: return "bar";
        case Kind::EnableMainWindow: return "main window";
        case Kind::UpdateStatus: return "status";
        case Kind::RunLoop: return "run loop";
        case Kind::DropAhead: return "drop ahead";
        case Kind::RecheckWaits: return "recheck waits";
        case Kind::AbortMail: return "abort mail";
        case Kind::EndSession: return "end session";
        case Kind::NoteNotSent: return "journal not sent";
        case Kind::SyncJournal: return "sync journal";
        case Kind::WriteLog: return "log";
        case Kind::CountSentBeforeJob: return "counted sent before job";
        case Kind::SettleStoppedAhead: return "settle stopped ahead";
        case Kind::CountAgainstDay: return "count against day";
        case Kind::LogSent: return "log sent";
        case Kind::RemoveEntry: return "remove entry";
        case Kind::NoteSent: return "journal sent";
        case Kind::NoteMailBegins: return "journal mail begins";
        case Kind::EndJob: return "end job";
        case Kind::WaitUntil: return "wait until";
    }
    return "?";
}

// A command as one line: its kind, then its text or number where it has one.
std::string line(const MailingRun::Command& c) {
    switch (c.kind) {
        case Kind::ShowMessage:
        case Kind::ShowCount:
        case Kind::ShowTime:
        case Kind::WriteLog:
        case Kind::CountSentBeforeJob: return kindName(c.kind) + " " + c.text;
        case Kind::ShowSending:
        case Kind::ShowStepTime:
        case Kind::ShowProgress:
        case Kind::EnableMainWindow:
        case Kind::DropAhead:
        case Kind::EndJob:
        case Kind::RemoveEntry:
        case Kind::NoteNotSent: return kindName(c.kind) + " " + std::to_string(c.value);
        case Kind::WaitUntil:
            return kindName(c.kind) + " " + std::to_string(c.time) + (c.value != 0 ? " wall" : " steady");
        default: return kindName(c.kind);
    }
}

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
    const auto add = [&](const MailingRun::Commands& commands) {
        for (const MailingRun::Command& c : commands) out.push_back(line(c));
    };
    for (const std::string& event : events) {
        std::istringstream in(event);
        std::string name;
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
            const MailingRun::Step step = run.nextStep(name == "next-ahead");
            switch (step.kind) {
                case MailingRun::Step::Kind::None: out.push_back("step none"); break;
                case MailingRun::Step::Kind::Recipient:
                    out.push_back("step recipient " + std::to_string(step.at));
                    break;
                case MailingRun::Step::Kind::Backup:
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
    return {"bar " + std::to_string(bar), "count " + count, "step time " + std::to_string(sent), "status"};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<std::string> kStarted = {"main window 0", "show window"};
const std::vector<std::string> kLoopBegins1 = {"loop entered",
                                               "count 0 of 2 messages send, 2 messages remaining.",
                                               "time First message is being send.", "bar 0"};
const std::vector<std::string> kDone = {"count against day", "remove entry 0", "journal sent"};
const std::vector<std::string> kCompleted = {"message Completed!", "bar 1000", "hide window", "main window 1",
                                             "end job 0"};

TEST(MailingRun, EventsGiveTheCommandsOfTheSendJob) {
    struct Case {
        const char* what;
        std::vector<std::string> events;
        std::vector<std::string> commands;
    };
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
        MailingRun run;
        EXPECT_EQ(play(c.events, run), c.commands) << c.what;
    }
}

TEST(MailingRun, PhasesFollowTheJob) {
    struct Case {
        const char* what;
        std::vector<std::string> events;
        MailingRun::Phase phase;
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
        play(c.events, run);
        EXPECT_EQ(run.phase(), c.phase) << c.what;
        EXPECT_EQ(run.sentCount(), c.sent) << c.what;
    }
}

using Then = MailingRun::AfterFailure::Then;

const MailFailure kBusy{450, "RCPT", false, "450 busy", ReplyConcern::Unknown};
const MailFailure kLost{0, "", true, "connection lost", ReplyConcern::Unknown};
const MailFailure kNoSuchUser{550, "RCPT", false, "550 no such user", ReplyConcern::Recipient};
const MailFailure kQuota{554, "MAIL", false, "554 quota exceeded", ReplyConcern::Account};
const MailFailure kRejected{554, "DATA", false, "554 rejected", ReplyConcern::Unknown};

TEST(MailingRun, FailedMailsWaitTryAgainSetAsideOrHalt) {
    enum Stop { Never, BeforeFailure, DuringGoodbye, DuringWait };
    struct Try {
        MailFailure failure;
        bool inDoubt;
        std::vector<std::string> commands;
        MailingRun::AfterFailure after;
        // The mail went through between this try and the next.
        bool thenWentThrough = false;
    };
    struct Case {
        const char* what;
        MailingRun::Rules rules;
        bool recipient;
        Stop stop;
        std::vector<Try> tries;
    };
    const std::vector<std::string> offTheWire = {"journal not sent 0", "end session"};
    const Case cases[] = {
        {"temporary failures are tried again after 1, 2 ... minutes within the limit, then halt",
         {.retryMinutes = 3},
         true,
         Never,
         {{kBusy, false, offTheWire, {Then::Retry, 60}},
          {kLost, false, offTheWire, {Then::Retry, 120}},
          {kBusy, false, offTheWire, {Then::Halt, 0}}}},
        {"without retries a temporary failure halts the job with the entry kept",
         {},
         true,
         Never,
         {{kBusy, false, offTheWire, {Then::Halt, 0}}}},
        {"a refused recipient is set aside and the kept session goes on",
         {.skipRefused = true},
         true,
         Never,
         {{kNoSuchUser, false, {}, {Then::SetAside, 0}}}},
        {"a refused recipient halts the job unless the settings set it aside",
         {},
         true,
         Never,
         {{kNoSuchUser, false, offTheWire, {Then::Halt, 0}}}},
        {"the backup copy is never set aside and leaves the journal alone",
         {.skipRefused = true},
         false,
         Never,
         {{kNoSuchUser, false, {"end session"}, {Then::Halt, 0}}}},
        {"a mail whose end went unanswered is in doubt: never tried again by itself",
         {.retryMinutes = 60},
         true,
         Never,
         {{kLost, true, {"sync journal", "end session"}, {Then::Halt, 0}}}},
        {"in doubt after a Stop: kept in doubt, the job not halted",
         {},
         true,
         BeforeFailure,
         {{kLost, true, {"sync journal", "end session"}, {Then::Interrupted, 0}}}},
        {"a refused recipient after a Stop ends the stopped session and is not set aside",
         {.skipRefused = true},
         true,
         BeforeFailure,
         {{kNoSuchUser, false, {"end session"}, {Then::Interrupted, 0}}}},
        {"a Stop while the session says goodbye: no wait and no halt",
         {.retryMinutes = 3},
         true,
         DuringGoodbye,
         {{kBusy, false, offTheWire, {Then::Interrupted, 0}}}},
        {"a Stop during the wait ends the tries",
         {.retryMinutes = 3},
         true,
         DuringWait,
         {{kBusy, false, offTheWire, {Then::Retry, 60}}}},
        {"replies about the account's limits wait longer each in a row, anew once a mail went through",
         {.limitMinutes = 10},
         true,
         Never,
         {{kQuota, false, offTheWire, {Then::WaitAfterLimit, 10}},
          {kQuota, false, offTheWire, {Then::WaitAfterLimit, 20}, true},
          {kQuota, false, offTheWire, {Then::WaitAfterLimit, 10}}}},
        {"a reply about limits halts when the settings do not wait; other permanent replies always halt",
         {.retryMinutes = 60},
         true,
         Never,
         {{kQuota, false, offTheWire, {Then::Halt, 0}}, {kRejected, false, offTheWire, {Then::Halt, 0}}}},
        {"after a wait for the limits the retries' waits begin anew",
         {.retryMinutes = 1, .limitMinutes = 10},
         true,
         Never,
         {{kBusy, false, offTheWire, {Then::Retry, 60}},
          {kQuota, false, offTheWire, {Then::WaitAfterLimit, 10}},
          {kBusy, false, offTheWire, {Then::Retry, 60}},
          {kBusy, false, offTheWire, {Then::Halt, 0}}}},
    };
    for (const Case& c : cases) {
        MailingRun run;
        run.start(1);
        run.enterLoop();
        run.loopBegins(c.rules);
        run.triesBegin();
        if (c.stop == BeforeFailure) run.stop();
        for (std::size_t i = 0; i < c.tries.size(); ++i) {
            const Try& t = c.tries[i];
            std::vector<std::string> commands;
            for (const MailingRun::Command& command :
                 run.mailFailed({"ann@example.org", c.recipient, t.inDoubt, t.failure}))
                commands.push_back(line(command));
            EXPECT_EQ(commands, t.commands) << c.what << ", try " << i + 1;
            // The question waits for the next Send or Continue.
            EXPECT_EQ(run.inDoubt().has_value(), t.inDoubt) << c.what << ", try " << i + 1;
            if (c.stop == DuringGoodbye) run.stop();
            EXPECT_EQ(run.afterFailure(), t.after) << c.what << ", try " << i + 1;
            if (c.stop == DuringWait) run.stop();
            if (t.after.then == Then::Retry || t.after.then == Then::WaitAfterLimit) {
                EXPECT_EQ(run.waitEnded(t.after.waiting(), 0), c.stop != DuringWait)
                    << c.what << ", try " << i + 1;
            }
            if (t.thenWentThrough) {
                run.wentThrough();
                run.triesBegin();
            }
        }
    }
}

TEST(MailingRun, WaitsShowWhatTheyWaitForAndEndWithAPauseOrStop) {
    using Wait = MailingRun::Wait;
    // A minute and a half from now.
    constexpr std::int64_t kNow = 1'767'600'000'000, kUntil = kNow + 90'000;
    enum Interrupt { None, Pause, Stop };
    struct Case {
        const char* what;
        Wait wait;
        const char* reply;
        Interrupt interrupt;
        // The clock when the wait ended.
        std::int64_t endedAt;
        std::vector<std::string> commands;
        bool goesOn;
    };
    const std::string wall = "wait until " + std::to_string(kUntil) + " wall";
    const std::string steady = "wait until " + std::to_string(kUntil) + " steady";
    const std::string at = clockTime(kUntil);
    const Case cases[] = {
        {"the start of a mailing set for later: nothing counted yet, the start time named",
         Wait::Start,
         "",
         None,
         kUntil,
         {"count 0 of 3 messages send, 3 messages remaining.",
          "message Waiting: the mailing starts at " + startTimeText(kUntil, kNow) + ".", "step time 0", wall},
         true},
        {"a start wait that a quit ended early does not start the mailing",
         Wait::Start,
         "",
         None,
         kUntil - 1,
         {"count 0 of 3 messages send, 3 messages remaining.",
          "message Waiting: the mailing starts at " + startTimeText(kUntil, kNow) + ".", "step time 0", wall},
         false},
        {"the daily limit names the time the next mail goes, on the wall clock",
         Wait::DailyLimit,
         "",
         None,
         kUntil,
         {"message Waiting for the daily limit: the next mail goes at " + at + ".", "step time 0", wall},
         true},
        {"the rate limit waits on the steady clock",
         Wait::RateLimit,
         "",
         None,
         kUntil,
         {"message Waiting for the rate limit", steady},
         true},
        {"a Pause during the rate limit's wait ends the loop there",
         Wait::RateLimit,
         "",
         Pause,
         kNow,
         {"message Waiting for the rate limit", steady},
         false},
        {"a retry names the server's reply",
         Wait::Retry,
         "450 busy",
         None,
         kUntil,
         {"message Waiting to retry: 450 busy", steady},
         true},
        {"a Stop during a retry's wait: the mail is not tried again",
         Wait::Retry,
         "450 busy",
         Stop,
         kNow,
         {"message Waiting to retry: 450 busy", steady},
         false},
        {"a reply about the limits names the reply and the time of the next try",
         Wait::AfterLimitReply,
         "554 quota exceeded",
         None,
         kUntil,
         {"message Waiting after a limit reply (554 quota exceeded): the next try is at " + at + ".", wall},
         true},
    };
    for (const Case& c : cases) {
        MailingRun run;
        run.start(2);
        run.enterLoop();
        run.loopBegins({});
        std::vector<std::string> commands;
        for (const MailingRun::Command& command : run.waitBegins(c.wait, kUntil, kNow, c.reply))
            commands.push_back(line(command));
        EXPECT_EQ(commands, c.commands) << c.what;
        if (c.interrupt == Pause) run.pauseContinue();
        if (c.interrupt == Stop) run.stop();
        EXPECT_EQ(run.waitEnded(c.wait, c.endedAt), c.goesOn) << c.what;
    }
}

TEST(MailingRun, AMailThatAnotherFollowsHoldsItsEndOrHasTheNextBegunBehindIt) {
    using Follow = MailingRun::Follow;
    enum Before { FirstMail, WentThrough, WentThroughPipelining, PausedAfterOne };
    struct Case {
        const char* what;
        MailingRun::Rules rules;
        Before before;
        bool nextFollows;
        bool endOnly;
        Follow follow;
    };
    const Case cases[] = {
        {"the last mail goes alone", {}, WentThrough, false, false, Follow::Alone},
        {"the loop's first mail holds its end: nothing went through yet",
         {},
         FirstMail,
         true,
         false,
         Follow::HoldEnd},
        {"once a mail went through, the next begins behind the one on the wire",
         {},
         WentThrough,
         true,
         false,
         Follow::NextBehind},
        {"a connection a mail: the next begins behind even where the server pipelines",
         {},
         WentThroughPipelining,
         true,
         false,
         Follow::NextBehind},
        {"a kept session whose server pipelines holds the end: one round trip a mail",
         {.keptSession = true},
         WentThroughPipelining,
         true,
         false,
         Follow::HoldEnd},
        {"a kept session over a server that does not pipeline lets the next begin behind",
         {.keptSession = true},
         WentThrough,
         true,
         false,
         Follow::NextBehind},
        {"a simulation begins nothing behind", {.simulate = true}, WentThrough, true, false, Follow::HoldEnd},
        {"a held end going alone begins nothing behind", {}, WentThrough, true, true, Follow::HoldEnd},
        {"after a Pause the next mail does not begin", {}, PausedAfterOne, true, false, Follow::HoldEnd},
    };
    for (const Case& c : cases) {
        MailingRun run;
        run.start(3);
        run.enterLoop();
        run.loopBegins(c.rules);
        if (c.before != FirstMail) run.mailWentThrough(c.before == WentThroughPipelining);
        if (c.before == PausedAfterOne) run.pauseContinue();
        EXPECT_EQ(run.follow(c.nextFollows, c.endOnly), c.follow) << c.what;
    }
    // A Continue enters a new loop, which learns anew.
    MailingRun run;
    run.start(3);
    run.enterLoop();
    run.loopBegins({});
    run.mailWentThrough(false);
    run.pauseContinue();
    run.loopLeft();
    run.pauseContinue();
    run.enterLoop();
    run.loopBegins({});
    EXPECT_EQ(run.follow(true, false), Follow::HoldEnd);
}

}  // namespace
}  // namespace qc::sending
