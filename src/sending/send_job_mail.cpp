// One mail of a send job with what its failure means: a wait and another
// try, the recipient set aside, or the job halted; and the refused list at
// the job's end.
#include "common/list_file.h"
#include "config/setting_names.h"
#include "sending/frame_pacer.h"
#include "sending/mail_failure.h"
#include "sending/send_job.h"
#include "sending/send_progress.h"

namespace qc::sending {
namespace {

// Errors of the server or the connection; others (files, the log) halt the job.
bool isTransportError(const std::exception& e) {
    return dynamic_cast<const transport::ETcpIpError*>(&e) ||
           dynamic_cast<const transport::EConvertError*>(&e);
}

}  // namespace

std::shared_ptr<SendJob::MailRun> SendJob::startMail(const std::string& recipient, bool holdEnd, bool endOnly,
                                                     bool behind) {
    auto run = std::make_shared<MailRun>();
    run->recipient = recipient;
    MailWorker::Task task = [this, run, copies = copies_, holdEnd, endOnly, behind] {
        // Behind a mail that did not go through, this one does not begin.
        if (behind && !lastWentThrough_) {
            run->withdrawn = true;
            return;
        }
        lastWentThrough_ = false;
        // A held end this mail was to carry and did not (it failed
        // first, or sent nothing) goes alone, its outcome its own.
        const bool carrying = !endOnly && SmtpClient.endHeld();
        heldReported_ = false;
        const auto carried = [&] {
            if (carrying && !heldReported_) SmtpClient.carryHeldEnd();
        };
        try {
            SmtpClient.HoldEnd = holdEnd;
            if (endOnly)
                SmtpClient.sendHeldEnd();
            else
                ComposeForRecipient(run->recipient, components_, *copies.settings, *copies.message);
            carried();
        } catch (const transport::EMailWithdrawn&) {
            // Asked only where no end is held; the session stays for the next mail.
            run->withdrawn = true;
            return;
        } catch (const std::exception& e) {
            try {
                carried();
            } catch (...) {
                SmtpClient.endSession();
                throw;
            }
            if (isTransportError(e)) {
                run->failed = Attempt{describeFailure(e, SmtpClient), std::current_exception(),
                                      SmtpClient.endUnanswered()};
                return;
            }
            SmtpClient.endSession();
            throw;
        } catch (...) {
            try {
                carried();
            } catch (...) {
            }
            SmtpClient.endSession();
            throw;
        }
        run->endHeld = SmtpClient.endHeld();
        run->serverPipelines = SmtpClient.hasExtension("PIPELINING");
        lastWentThrough_ = !run->endHeld;
    };
    run->ticket = behind ? worker_.startBehind(std::move(task)) : worker_.start(std::move(task));
    return run;
}

std::optional<std::string> SendJob::followingEntry(int at) const {
    // Under a limit every mail waits for its turn before its dialogue begins.
    if (rateLimit_.active() || dailyCap_.active() || recipients_.count() <= at) return std::nullopt;
    return recipients_.entry(at);
}

void SendJob::dropAhead(bool alsoLetGoOn) {
    if (afterAhead_) worker_.withdraw(std::exchange(afterAhead_, nullptr)->ticket);
    if (!ahead_ || (ahead_->noted && !alsoLetGoOn)) return;
    const std::shared_ptr<MailRun> ahead = std::exchange(ahead_, nullptr);
    if (ahead->noted)
        SmtpClient.abort();
    else
        worker_.withdraw(ahead->ticket);
}

void SendJob::noteAhead() {
    journal_.sent();
    sentNoted_ = true;
    try {
        journal_.beforeMail();
    } catch (...) {
        // The journal's fault is met again as that mail begins on its own.
        dropAhead();
        return;
    }
    // Its "about to send" goes with this "sent", and the sync of both runs
    // here while its envelope is on the wire; its data waits for that sync.
    journal_.dataMayBegin();
    ahead_->noted = true;
    worker_.letGoOn(ahead_->ticket);
    // The entry after it begins behind it, so that the worker finds it
    // waiting however long this step takes.
    if (const std::optional<std::string> after = followingEntry(2); after && mayLookAhead_)
        afterAhead_ = startMail(*after, false, false, true);
    journal_.sync();
}

std::shared_ptr<SendJob::MailRun> SendJob::sendOneMail(const std::string& recipient,
                                                       const WhileOnWire& whileOnWire,
                                                       const std::optional<std::string>& next, bool endOnly) {
    if (!endOnly) rateLimit_.started(nowMs_());
    // A simulated mail goes nowhere: there is nothing to wait for on the way.
    const bool lookAhead =
        mayLookAhead_ && next && !endOnly && sendRunning_ && !jobSettings().boolean(setting::Send::Simulate);
    std::shared_ptr<MailRun> run;
    if (!endOnly && ahead_ && ahead_->recipient == recipient) {
        run = std::exchange(ahead_, std::exchange(afterAhead_, nullptr));
    } else {
        freeWorker();
        run = startMail(recipient, next && !lookAhead, endOnly, false);
    }
    worker_.letGoOn(run->ticket);
    mailOnWire_ = true;
    // The next mail's dialogue goes on while the window does this one's step.
    if (lookAhead && !ahead_) ahead_ = startMail(*next, false, false, true);
    std::exception_ptr error;
    try {
        mailWait_.untilEnded(worker_, whileOnWire, run->ticket);
        error = worker_.error(run->ticket);
    } catch (...) {
        error = std::current_exception();
    }
    mailOnWire_ = false;
    if (error || run->failed || run->withdrawn) dropAhead();
    if (error) std::rethrow_exception(error);
    if (!run->failed && !run->withdrawn) {
        mayLookAhead_ = !run->serverPipelines || !jobSettings().boolean(setting::Send::KeepConnection);
        if (ahead_ && sendRunning_ && jobActive_) noteAhead();
    }
    return run;
}

SendJob::Outcome SendJob::sendMail(const std::string& to, bool recipient, FramePacer& pacer,
                                   const WhileOnWire& whileOnWire, const std::optional<std::string>& next,
                                   bool endOnly, std::optional<Attempt> earlier) {
    // The retries after a wait for a limit reply begin their waits anew.
    for (int retries = 0, sinceLimit = 0;; ++retries) {
        // A session ended after a Stop may still be saying goodbye; the mail
        // begun behind the previous one goes on.
        if (!ahead_ || ahead_->recipient != to) freeWorker();
        if (!jobActive_) return Outcome::Interrupted;
        std::optional<Attempt> failed = std::exchange(earlier, std::nullopt);
        // A try again sends the whole mail.
        const bool justTheEnd = endOnly && retries == 0;
        if (!failed) {
            // Behind a held mail the journal records this one once that one is
            // taken; a mail let go on behind the previous one it has already.
            if (recipient && !endHeld_ && !justTheEnd && !aheadNoted()) journal_.beforeMail();
            std::shared_ptr<MailRun> run;
            try {
                run = sendOneMail(to, whileOnWire, next, justTheEnd);
            } catch (...) {
                // The held mail's end went out and was not answered before the Stop.
                if (!jobActive_ && heldFailure_ && heldFailure_->inDoubt) leaveInDoubt(recipients_.entry(0));
                // After a Stop the mail's error is the stop's doing; unless in
                // doubt, its end never went.
                if (!jobActive_) {
                    if (!inDoubt_) journal_.notSent();
                    return Outcome::Interrupted;
                }
                if (heldFailure_) return Outcome::Deferred;
                throw;
            }
            // Withdrawn only by a Pause or Stop: the entry stays.
            if (run->withdrawn) return Outcome::Interrupted;
            failed = std::move(run->failed);
            if (!failed) {
                limitReplies_ = 0;
                // Its end waits for the next mail; with a Stop meanwhile it is not sent.
                if (run->endHeld) {
                    endHeld_ = true;
                    return Outcome::Held;
                }
                if (justTheEnd) logSent(components_, jobSettings(), message_, to);
                // A mail that got through before a Stop is done, and its entry goes.
                return Outcome::Sent;
            }
        }
        // The mail may have been delivered: it is not tried again by itself;
        // the person decides at the next Send or Continue.
        if (failed->inDoubt) {
            if (recipient) leaveInDoubt(to);
            endSession();
            if (!jobActive_) return Outcome::Interrupted;
            std::rethrow_exception(failed->error);
        }
        const std::optional<int> wait =
            retryWait(jobSettings().integer(setting::Send::RetryMinutes), retries - sinceLimit);
        const FailureAction action =
            decideFailure(failed->failure, recipient && jobSettings().boolean(setting::Send::SkipRefused),
                          wait.has_value());
        // Its end never went: the journal has it off the wire again.
        if (recipient && action != FailureAction::SetAside) journal_.notSent();
        // A refused transaction leaves a kept session open: the next mail
        // follows on it after RSET. A retry, and a Continue after a halt,
        // start on a fresh connection; after a Stop the mail's connection
        // was shut down, and nothing more goes out on it.
        if (!jobActive_ || action != FailureAction::SetAside) endSession();
        if (!jobActive_) return Outcome::Interrupted;
        if (action == FailureAction::SetAside) {
            try {
                setAside(to, failed->failure.reply);
            } catch (...) {
                endSession();
                throw;
            }
            return Outcome::SetAside;
        }
        if (action == FailureAction::Halt) {
            if (!awaitAfterLimitReply(failed->failure, pacer)) std::rethrow_exception(failed->error);
            if (!sendRunning_ || !jobActive_) return Outcome::Interrupted;
            sinceLimit = retries + 1;
            continue;
        }
        const std::string sending = sendForm_->message();
        sendForm_->setMessage("Waiting to retry: " + failed->failure.reply);
        // The windows draw as usual while the job waits.
        pacer.drawNow();
        wait_(nowMs_() + std::int64_t{*wait} * 1000, [this] { return sendRunning_ && jobActive_; });
        pacer.stepDone();
        if (!sendRunning_ || !jobActive_) return Outcome::Interrupted;
        sendForm_->setMessage(sending);
    }
}

bool SendJob::awaitAfterLimitReply(const MailFailure& failure, FramePacer& pacer) {
    if (failure.concern != ReplyConcern::Account) return false;
    const std::optional<long> minutes =
        limitWaitMinutes(jobSettings().integer(setting::Send::ContinueAfterLimitMinutes), limitReplies_ + 1);
    if (!minutes) return false;
    ++limitReplies_;
    const std::int64_t until = wallMs_() + *minutes * 60000;
    const std::string sending = sendForm_->message();
    sendForm_->setMessage("Waiting after a limit reply (" + failure.reply + "): the next try is at " +
                          clockTime(until) + ".");
    // The windows draw as usual while the job waits.
    pacer.drawNow();
    wallWait_(until, [this] { return sendRunning_ && jobActive_; });
    pacer.stepDone();
    if (sendRunning_ && jobActive_) sendForm_->setMessage(sending);
    return true;
}

void SendJob::heldMailTaken() {
    endHeld_ = false;
    logSent(components_, jobSettings(), message_, recipients_.entry(0));
    finishStep(Outcome::Sent);
    countStep();
    // The mail that carried the end goes on to its data.
    journal_.beforeMail();
}

void SendJob::finishStep(Outcome outcome) {
    if (outcome == Outcome::Sent) countAgainstDay(recipients_.entry(0));
    recipients_.remove(0);
    if (outcome == Outcome::Sent && !std::exchange(sentNoted_, false)) journal_.sent();
}

void SendJob::settleHeld(FramePacer& pacer, const WhileOnWire& whileOnWire) {
    if (!std::exchange(endHeld_, false)) return;
    heldFailure_.reset();
    if (!jobActive_) {
        // Stopped: the held mail is not sent, its entry stays.
        endSession();
        return;
    }
    const Outcome outcome = sendMail(recipients_.entry(0), true, pacer, whileOnWire, std::nullopt, true);
    if (outcome == Outcome::Interrupted) return;
    finishStep(outcome);
    countStep();
}

void SendJob::setAside(const std::string& entry, const std::string& reply) {
    // The log line first: when it cannot be written the job halts with the
    // entry still first in the list and in the journal, as after any failed mail.
    if (jobSettings().boolean(setting::Program::KeepLog))
        LogFile.WriteLine("Refused: " + entry + " (" + reply + ")");
    refused_.push_back({entry, reply});
    journal_.refused(reply);
}

void SendJob::endJob(bool keepJournal) {
    // A kept journal stays open, so that a mail the stopped loop still sees
    // through is recorded as sent; the lock goes with the program.
    if (!keepJournal) {
        // A mail in doubt keeps the journal, so that a start of the program asks about it too.
        if (inDoubt_) {
            journal_.keep();
            continued_ = mailing_;
        } else {
            journal_.finish();
        }
        lock_.release();
    }
    if (refused_.empty()) return;
    std::vector<std::string> entries;
    for (const Refusal& r : refused_) entries.push_back(r.entry);
    refused_.clear();
    saveListFile(kRefusedName, entries);
    prompts_.message("Warning",
                     std::to_string(entries.size()) +
                         " recipients were refused by the server. They are saved in " + kRefusedName + ".",
                     Icon::Warning, static_cast<Buttons>(Button::Ok));
}

}  // namespace qc::sending
