#include "sending/mailing_run.h"

#include <utility>

#include "sending/send_progress.h"

namespace qc::sending {

using Kind = MailingRun::Command::Kind;

MailingRun::Commands MailingRun::start(int recipients) {
    sent_ = 0;
    total_ = recipients + 1;
    running_ = true;
    active_ = true;
    endHeld_ = false;
    endPending_ = -1;
    return {{Kind::EnableMainWindow, {}, 0}, {Kind::ShowWindow}};
}

bool MailingRun::enterLoop() {
    if (inLoop_) return false;
    inLoop_ = true;
    sentNoted_ = false;
    lookAhead_ = false;
    return true;
}

MailingRun::Commands MailingRun::loopBegins(const Rules& rules) {
    rules_ = rules;
    return {{Kind::ShowCount, countText(0, total_)},
            {Kind::ShowTime, "First message is being send."},
            {Kind::ShowProgress, {}, 0}};
}

MailingRun::Step MailingRun::nextStep(bool mailAheadOnWire) const {
    if ((!running_ && !mailAheadOnWire) || sent_ >= total_) return {};
    if (sent_ == total_ - 1) return {Step::Kind::Backup, 0, rules_.backup};
    // Behind a mail whose end is held, the next entry's mail carries that end.
    return {Step::Kind::Recipient, endHeld_ ? 1 : 0, true};
}

MailingRun::Follow MailingRun::follow(bool nextFollows, bool endOnly) const {
    if (!nextFollows) return Follow::Alone;
    // After a Pause the next mail does not begin.
    if (lookAhead_ && !endOnly && running_ && !rules_.simulate) return Follow::NextBehind;
    return Follow::HoldEnd;
}

MailingRun::Commands MailingRun::stepBegins(const Step& step) const {
    if (step.kind == Step::Kind::Recipient) return {{Kind::ShowSending, {}, step.at}};
    if (step.kind == Step::Kind::Backup && step.mails) return {{Kind::ShowMessage, "Sending backup copy"}};
    return {};
}

void MailingRun::countStep(Commands& out) {
    out.push_back({Kind::ShowProgress, {}, barPosition(sent_, total_)});
    out.push_back({Kind::ShowCount, countText(sent_ + 1, total_)});
    out.push_back({Kind::ShowStepTime, {}, sent_});
    out.push_back({Kind::UpdateStatus});
    ++sent_;
}

void MailingRun::finishStep(Outcome outcome, Commands& out) {
    const bool sent = outcome == Outcome::Sent;
    if (sent) out.push_back({Kind::CountAgainstDay});
    out.push_back({Kind::RemoveEntry});
    // A mail let go on behind it had the journal take this one as sent already.
    if (sent && !std::exchange(sentNoted_, false)) out.push_back({Kind::NoteSent});
}

MailingRun::Commands MailingRun::recipientDone(Outcome outcome) {
    Commands out;
    switch (outcome) {
        case Outcome::Sent:
        case Outcome::SetAside:
            finishStep(outcome, out);
            countStep(out);
            break;
        case Outcome::Held: endHeld_ = true; break;
        case Outcome::Deferred: endHeld_ = false; break;
        case Outcome::Interrupted: break;
    }
    return out;
}

MailingRun::Commands MailingRun::heldTaken() {
    endHeld_ = false;
    Commands out{{Kind::LogSent}};
    finishStep(Outcome::Sent, out);
    countStep(out);
    // The mail that carried the end goes on to its data.
    out.push_back({Kind::NoteMailBegins});
    return out;
}

MailingRun::Commands MailingRun::backupDone() {
    running_ = false;
    Commands out;
    countStep(out);
    return out;
}

MailingRun::HeldEnd MailingRun::settleHeld() {
    if (!std::exchange(endHeld_, false)) return HeldEnd::None;
    return active_ ? HeldEnd::Goes : HeldEnd::Dropped;
}

MailingRun::Commands MailingRun::leaveInDoubt(const std::string& entry) {
    inDoubt_ = entry;
    return {{Kind::SyncJournal}};
}

MailingRun::Commands MailingRun::inDoubtAnswered(const std::string& entry, int at, bool beforeJob,
                                                 bool sendAgain, bool keepLog) {
    if (sendAgain) return {{Kind::NoteNotSent, {}, 1}};
    Commands out{{Kind::RemoveEntry, {}, at}};
    // The job's log begins after this question; its line goes there.
    if (beforeJob) {
        out.push_back({Kind::CountSentBeforeJob, entry});
        return out;
    }
    if (keepLog) out.push_back({Kind::WriteLog, "Send?: " + entry});
    out.push_back({Kind::NoteSent});
    out.push_back({Kind::SyncJournal});
    countStep(out);
    return out;
}

MailingRun::Commands MailingRun::loopEnds(bool logout) {
    Commands out;
    // Stopped while a mail was on the wire: its outcome is known now.
    if (endPending_ >= 0) out.push_back({Kind::EndJob, {}, std::exchange(endPending_, -1)});
    if (sent_ != total_) {
        out.push_back({Kind::ShowMessage, "Paused!"});
        return out;
    }
    running_ = false;
    active_ = false;
    out.push_back({Kind::ShowMessage, "Completed!"});
    out.push_back({Kind::ShowProgress, {}, 1000});
    if (logout) out.push_back({Kind::EndSession});
    out.push_back({Kind::HideWindow});
    out.push_back({Kind::EnableMainWindow, {}, 1});
    out.push_back({Kind::EndJob, {}, 0});
    return out;
}

MailingRun::Commands MailingRun::pauseContinue() {
    if (!active_) return {};  // a click that was queued behind Stop
    if (running_) {
        running_ = false;
        // The mail on the wire ends as it goes; the next one does not begin.
        return {{Kind::DropAhead, {}, 0}, {Kind::RecheckWaits}};
    }
    running_ = true;
    // A Continue handled inside the running loop's event step cancels the
    // pause it follows; the loop goes on and no second one starts.
    return {{Kind::RunLoop}};
}

MailingRun::Commands MailingRun::stop(bool keepJournal) {
    const bool wasActive = active_;
    running_ = false;
    active_ = false;
    // A mail let go on behind the last one is on the wire too, and ended here.
    Commands out{{Kind::DropAhead, {}, 1}, {Kind::RecheckWaits}};
    // The mail on the wire ends now: its connection is closed, with no QUIT
    // and no end of data.
    if (onWire_) out.push_back({Kind::AbortMail});
    out.push_back({Kind::HideWindow});
    out.push_back({Kind::EnableMainWindow, {}, 1});
    // An idle kept session ends with QUIT, while the window answers.
    if (!onWire_) out.push_back({Kind::EndSession});
    out.push_back({Kind::SettleStoppedAhead});
    if (!wasActive) return out;
    // The mail on the wire tells once it has ended whether it is in doubt.
    if (onWire_)
        endPending_ = keepJournal ? 1 : 0;
    else
        out.push_back({Kind::EndJob, {}, keepJournal ? 1 : 0});
    return out;
}

MailingRun::Commands MailingRun::mailFailed(const Failure& failed) {
    using Then = AfterFailure::Then;
    Commands out;
    pending_ = {};
    pendingLimitWait_.reset();
    // The mail may have been delivered: it is not tried again by itself; the
    // person decides at the next Send or Continue.
    if (failed.inDoubt) {
        if (failed.recipient) out = leaveInDoubt(failed.entry);
        out.push_back({Kind::EndSession});
        return out;
    }
    const std::optional<int> wait = retryWait(rules_.retryMinutes, tries_ - sinceLimit_);
    const FailureAction action =
        decideFailure(failed.failure, failed.recipient && rules_.skipRefused, wait.has_value());
    // Its end never went: the journal has it off the wire again.
    if (failed.recipient && action != FailureAction::SetAside) out.push_back({Kind::NoteNotSent});
    // A refused transaction leaves a kept session open: the next mail follows
    // on it after RSET. A retry, and a Continue after a halt, start on a fresh
    // connection; after a Stop the mail's connection was shut down, and
    // nothing more goes out on it.
    if (!active_ || action != FailureAction::SetAside) out.push_back({Kind::EndSession});
    if (action == FailureAction::SetAside) {
        pending_.then = Then::SetAside;
    } else if (action == FailureAction::Retry) {
        pending_ = {Then::Retry, *wait};
    } else if (failed.failure.concern == ReplyConcern::Account) {
        // A reply about the account's limits waits, longer with each in a row.
        if (const std::optional<long> minutes = limitWaitMinutes(rules_.limitMinutes, limitReplies_ + 1))
            pendingLimitWait_ = *minutes;
    }
    return out;
}

MailingRun::AfterFailure MailingRun::afterFailure() {
    using Then = AfterFailure::Then;
    if (!active_) return {Then::Interrupted, 0};
    if (pendingLimitWait_) {
        ++limitReplies_;
        return {Then::WaitAfterLimit, *std::exchange(pendingLimitWait_, std::nullopt)};
    }
    return pending_;
}

MailingRun::Commands MailingRun::waitBegins(Wait wait, std::int64_t untilMs, std::int64_t wallNowMs,
                                            const std::string& reply) {
    waitUntil_ = untilMs;
    Commands out;
    bool wall = true;
    switch (wait) {
        case Wait::Start:
            out.push_back({Kind::ShowCount, countText(0, total_)});
            out.push_back({Kind::ShowMessage,
                           "Waiting: the mailing starts at " + startTimeText(untilMs, wallNowMs) + "."});
            out.push_back({Kind::ShowStepTime, {}, sent_});
            break;
        case Wait::DailyLimit:
            out.push_back({Kind::ShowMessage,
                           "Waiting for the daily limit: the next mail goes at " + clockTime(untilMs) + "."});
            out.push_back({Kind::ShowStepTime, {}, sent_});
            break;
        case Wait::RateLimit:
            out.push_back({Kind::ShowMessage, "Waiting for the rate limit"});
            wall = false;
            break;
        case Wait::Retry:
            out.push_back({Kind::ShowMessage, "Waiting to retry: " + reply});
            wall = false;
            break;
        case Wait::AfterLimitReply:
            out.push_back({Kind::ShowMessage, "Waiting after a limit reply (" + reply +
                                                  "): the next try is at " + clockTime(untilMs) + "."});
            break;
    }
    out.push_back({Kind::WaitUntil, {}, wall ? 1 : 0, untilMs});
    return out;
}

bool MailingRun::waitEnded(Wait wait, std::int64_t nowMs) {
    if (!running_) return false;
    switch (wait) {
        case Wait::Start: return nowMs >= waitUntil_;
        case Wait::DailyLimit:
        case Wait::RateLimit: return true;
        case Wait::Retry:
        case Wait::AfterLimitReply:
            ++tries_;
            // The retries after a wait for a limit reply begin their waits anew.
            if (wait == Wait::AfterLimitReply) sinceLimit_ = tries_;
            return true;
    }
    return true;
}

MailingRun::Phase MailingRun::phase() const {
    if (!active_) return Phase::Idle;
    if (!running_) return Phase::Paused;
    return inLoop_ ? Phase::Running : Phase::Halted;
}

}  // namespace qc::sending
