#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sending/mailing_run.h"
#include "sending/mailing_run_lines.h"
#include "sending/send_progress.h"

namespace qc::sending {
namespace {

using test::line;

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
