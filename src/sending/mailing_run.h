#pragma once
// The run of a mailing as a state machine, apart from the windows and the
// wire: whether the job runs, is paused, halted or stopped, how many steps
// are done, which step comes next (the first entry's mail, the entry behind a
// held end, the backup copy), what a mail's outcome does to the list, the
// counts and the bar, and what Pause, Continue, Stop and a quit mean at any
// moment. Events come in as calls; what the job is to do comes out as
// commands, in order, which the send job carries out (the worker, the waits,
// the windows). One mail is on the wire at a time; its entry leaves the list
// only once its mail is done.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sending/mail_failure.h"

namespace qc::sending {

class MailingRun {
public:
    struct Command {
        enum class Kind {
            // The progress window.
            ShowWindow,
            HideWindow,
            ShowMessage,   // text
            ShowSending,   // "Sending: " and the entry at value
            ShowCount,     // text
            ShowTime,      // text
            ShowStepTime,  // the time text of the step with value steps done before it
            ShowProgress,  // value, 0 to 1000
            // The main window: value 1 enables it.
            EnableMainWindow,
            UpdateStatus,
            // The loop goes on from where it stood (a Continue).
            RunLoop,
            // The mails begun behind the one on the wire do not go; value 1:
            // also the one already let go on, which ends as a Stop ends a mail.
            DropAhead,
            // Every wait looks again at once whether it is over.
            RecheckWaits,
            // The mail on the wire ends now: its connection closed, no end of data.
            AbortMail,
            // The session ends with QUIT.
            EndSession,
            // The journal has the first entry's mail off the wire again
            // (value 1: on disk at once).
            NoteNotSent,
            // What the journal holds lasts.
            SyncJournal,
            // The log line in text.
            WriteLog,
            // The mail to the entry in text is counted as sent before the job begins.
            CountSentBeforeJob,
            // The mail let go on behind the last one, ended by a Stop, is settled.
            SettleStoppedAhead,
            // The daily limit counts the first entry's mail.
            CountAgainstDay,
            // The first entry's mail went: its log line.
            LogSent,
            // The entry at value leaves the list.
            RemoveEntry,
            // The journal takes the first entry's mail as sent.
            NoteSent,
            // The journal has the next mail on the wire.
            NoteMailBegins,
            // The journal goes (value 1: it is kept, as the program quits).
            EndJob,
            // Serves the window's events until `time` (value 1: on the wall
            // clock, which a machine that slept is not late by; 0: the steady
            // one) or until the job no longer runs, the windows drawn as usual.
            WaitUntil,
        };
        Kind kind;
        std::string text = {};
        int value = 0;
        std::int64_t time = 0;
        bool operator==(const Command&) const = default;
    };
    using Commands = std::vector<Command>;

    enum class Phase {
        Idle,
        // The loop runs or is about to.
        Running,
        // Paused between two mails.
        Paused,
        // A mail's error left the job as it stood: the entry still first.
        Halted,
    };

    // What the loop does next.
    struct Step {
        enum class Kind {
            // The loop ends.
            None,
            // The mail of the entry at `at` (1 behind a held end).
            Recipient,
            // The last step: the backup copy when `mails`, else only counted.
            Backup,
        };
        Kind kind = Kind::None;
        int at = 0;
        bool mails = false;
        bool operator==(const Step&) const = default;
    };

    // How a recipient's mail ended. Held: its data went without the final
    // ".", which goes with the next mail; its entry stays first until the
    // server took it. Deferred: the held mail before this one was not
    // taken, and this one did not go.
    enum class Outcome { Sent, SetAside, Interrupted, Held, Deferred };

    // The settings a loop takes when it begins.
    struct Rules {
        bool backup = true;
        // The minutes that the waits before tries again after temporary
        // failures may take together.
        long retryMinutes = 0;
        // A recipient the server refuses is set aside and the job goes on.
        bool skipRefused = false;
        // The wait after a reply about the account's limits; 0 halts.
        long limitMinutes = 0;
        // A simulation mails nobody: nothing to wait for on the way.
        bool simulate = false;
        // One session for all the mails.
        bool keptSession = false;
    };

    // A mail that failed, as its try found it.
    struct Failure {
        std::string entry;
        // A recipient's mail, not the backup copy.
        bool recipient = true;
        // Its end went out without a reply: it is never tried again by itself.
        bool inDoubt = false;
        MailFailure failure;
    };
    // What the job waits for: the start of a mailing set for later, the
    // daily limit or the rate limit before a mail, a try again after a
    // temporary failure, or a reply about the account's limits.
    enum class Wait { Start, DailyLimit, RateLimit, Retry, AfterLimitReply };

    // What comes of a failed mail once its commands are done.
    struct AfterFailure {
        enum class Then {
            // The error is raised: the job halts with the entry still first.
            Halt,
            SetAside,
            // Waits `wait` seconds, then tries the mail again.
            Retry,
            // Waits `wait` minutes of the wall clock, then tries again.
            WaitAfterLimit,
            // A Stop ended the mail: its entry stays, nothing more goes.
            Interrupted,
        };
        Then then = Then::Halt;
        long wait = 0;
        // The wait it asks for.
        Wait waiting() const { return then == Then::WaitAfterLimit ? Wait::AfterLimitReply : Wait::Retry; }
        bool operator==(const AfterFailure&) const = default;
    };

    // The mail that may have been delivered without the server saying so:
    // the journal keeps it on the wire, and the next Send or Continue asks
    // about it before anything is sent.
    Commands leaveInDoubt(const std::string& entry);
    const std::optional<std::string>& inDoubt() const { return inDoubt_; }
    // The question about it, asked once, when the job found it in the list
    // (at the place `at`); before a Continue it is the first entry.
    std::optional<std::string> takeInDoubt() { return std::exchange(inDoubt_, std::nullopt); }
    // sendAgain: it goes again; otherwise it counts as sent, before a job
    // as the job's first log line, before a Continue as a step of its own.
    Commands inDoubtAnswered(const std::string& entry, int at, bool beforeJob, bool sendAgain, bool keepLog);

    // A job over that many recipient entries begins.
    Commands start(int recipients);
    // The loop is entered (a start or a Continue); false while one runs.
    bool enterLoop();
    // The loop begins its steps, with the settings it took.
    Commands loopBegins(const Rules& rules);
    // Asked at the top of each step; mailAheadOnWire: a mail let go on
    // behind the last one is on the wire, so that a Pause takes effect after it.
    Step nextStep(bool mailAheadOnWire) const;
    // The step's mail begins: what the window says it sends.
    Commands stepBegins(const Step& step) const;
    // The recipient's mail ended: sent or set aside, the entry goes and the
    // step is counted; held, its entry stays first behind the next mail;
    // deferred, the next mail goes as the first entry's own; interrupted,
    // nothing changes.
    Commands recipientDone(Outcome outcome);
    // The held mail was taken while the next one waits at its envelope.
    Commands heldTaken();
    // The backup step, mailed or only counted: the loop ends after it
    // whatever a click in its event step did.
    Commands backupDone();
    // The held end, if any, is settled before the loop ends: it goes alone
    // while the job runs; after a Stop the held mail is never sent (its
    // entry stays) and the session ends.
    enum class HeldEnd { None, Goes, Dropped };
    HeldEnd settleHeld();
    // The loop ends: paused, or complete (logout: the session ends after the
    // backup copy).
    Commands loopEnds(bool logout);
    // The loop was left by an error.
    void loopLeft() { inLoop_ = false; }

    // The progress window's buttons.
    Commands pauseContinue();
    // keepJournal: the program quits; the journal stays, so that the next
    // start offers the mailing back.
    Commands stop(bool keepJournal = false);
    // The job waits until untilMs (reply: what the server said); wallNowMs
    // names the time a text gives.
    Commands waitBegins(Wait wait, std::int64_t untilMs, std::int64_t wallNowMs,
                        const std::string& reply = {});
    // The wait has ended (at nowMs on its clock): true when the job goes on
    // (after a retry's wait, with the mail tried again); false when a Pause
    // or Stop ended it, or a quit before the start of a mailing set for later.
    bool waitEnded(Wait wait, std::int64_t nowMs);

    // How a recipient's mail that another follows at once (no limit makes
    // each wait for its turn) goes: alone; with its final "." held back for
    // the next one; or with the next mail's dialogue begun behind it. The
    // next may begin behind once a mail of the loop went through, and not
    // over a kept session whose server pipelines (there the held end gives
    // one round trip a mail).
    enum class Follow { Alone, HoldEnd, NextBehind };
    Follow follow(bool nextFollows, bool endOnly) const;
    // The mail after the one begun behind may begin behind that one too.
    bool mayBeginBehind() const { return lookAhead_; }
    // A mail went through, over a server that pipelines or not.
    void mailWentThrough(bool serverPipelines) { lookAhead_ = !serverPipelines || !rules_.keptSession; }

    // A mail's tries begin; the first try of a held end sends just that end.
    void triesBegin() { tries_ = 0, sinceLimit_ = 0; }
    bool firstTry() const { return tries_ == 0; }
    // A mail went through: replies about limits are counted anew.
    void wentThrough() { limitReplies_ = 0; }
    // A mail failed: what is done at once (the session ended, the journal
    // told); afterFailure then says what comes of it, a Stop meanwhile
    // (while the session said goodbye) included.
    Commands mailFailed(const Failure& failed);
    AfterFailure afterFailure();
    // The job goes on: neither paused nor stopped.
    bool goesOn() const { return running_ && active_; }

    // The program quits during a wait: the job pauses there.
    void quitDuringWait() { running_ = false; }

    // A mail is on the wire (the worker has it and the window waits).
    void mailBegins() { onWire_ = true; }
    void mailEnds() { onWire_ = false; }
    // A mail begun behind the one on the wire was let go on: the journal
    // took the first entry's mail as sent already.
    void sentNotedAhead() { sentNoted_ = true; }

    Phase phase() const;
    bool running() const { return running_; }
    bool active() const { return active_; }
    bool inLoop() const { return inLoop_; }
    bool mailOnWire() const { return onWire_; }
    bool endHeld() const { return endHeld_; }
    std::int32_t sentCount() const { return sent_; }
    std::int32_t totalCount() const { return total_; }

private:
    void countStep(Commands& out);
    void finishStep(Outcome outcome, Commands& out);

    std::optional<std::string> inDoubt_;
    bool running_ = false;
    bool active_ = false;
    bool inLoop_ = false;
    bool onWire_ = false;
    bool endHeld_ = false;
    bool sentNoted_ = false;
    bool lookAhead_ = false;
    Rules rules_;
    // The tries of the mail on its way, and the first try after the last
    // wait for a limit reply (the retries' waits begin anew from there).
    int tries_ = 0;
    int sinceLimit_ = 0;
    // Replies about the account's limits since a mail last went through.
    int limitReplies_ = 0;
    // What the last failed mail leads to while the job goes on; a limit
    // wait is counted once it begins.
    AfterFailure pending_;
    std::optional<long> pendingLimitWait_;
    // The time the running wait lasts until.
    std::int64_t waitUntil_ = 0;
    // Stopped while a mail was on the wire: the job ends once its outcome is
    // known; 1 keeps the journal.
    int endPending_ = -1;
    std::int32_t sent_ = 0;
    std::int32_t total_ = 0;
};

}  // namespace qc::sending
