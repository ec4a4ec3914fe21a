// One mail of a send job with what its failure means: a wait and another
// try, the recipient set aside, or the job halted; and the refused list at
// the job's end.
#include "common/list_file.h"
#include "config/setting_names.h"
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
    run_.sentNotedAhead();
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
    if (const std::optional<std::string> after = followingEntry(2); after && run_.mayBeginBehind())
        afterAhead_ = startMail(*after, false, false, true);
    journal_.sync();
}

std::shared_ptr<SendJob::MailRun> SendJob::sendOneMail(const std::string& recipient,
                                                       const WhileOnWire& whileOnWire,
                                                       const std::optional<std::string>& next, bool endOnly) {
    if (!endOnly) rateLimit_.started(nowMs_());
    const MailingRun::Follow follow = run_.follow(next.has_value(), endOnly);
    const bool lookAhead = follow == MailingRun::Follow::NextBehind;
    std::shared_ptr<MailRun> run;
    if (!endOnly && ahead_ && ahead_->recipient == recipient) {
        run = std::exchange(ahead_, std::exchange(afterAhead_, nullptr));
    } else {
        freeWorker();
        run = startMail(recipient, follow == MailingRun::Follow::HoldEnd, endOnly, false);
    }
    worker_.letGoOn(run->ticket);
    run_.mailBegins();
    // The next mail's dialogue goes on while the window does this one's step.
    if (lookAhead && !ahead_) ahead_ = startMail(*next, false, false, true);
    std::exception_ptr error;
    try {
        mailWait_.untilEnded(worker_, whileOnWire, run->ticket);
        error = worker_.error(run->ticket);
    } catch (...) {
        error = std::current_exception();
    }
    run_.mailEnds();
    if (error || run->failed || run->withdrawn) dropAhead();
    if (error) std::rethrow_exception(error);
    if (!run->failed && !run->withdrawn) {
        run_.mailWentThrough(run->serverPipelines);
        if (ahead_ && run_.running() && run_.active()) noteAhead();
    }
    return run;
}

SendJob::Outcome SendJob::sendMail(const std::string& to, bool recipient, const WhileOnWire& whileOnWire,
                                   const std::optional<std::string>& next, bool endOnly,
                                   std::optional<Attempt> earlier) {
    for (run_.triesBegin();;) {
        // A session ended after a Stop may still be saying goodbye; the mail
        // begun behind the previous one goes on.
        if (!ahead_ || ahead_->recipient != to) freeWorker();
        if (!run_.active()) return Outcome::Interrupted;
        std::optional<Attempt> failed = std::exchange(earlier, std::nullopt);
        // A try again sends the whole mail.
        const bool justTheEnd = endOnly && run_.firstTry();
        if (!failed) {
            // Behind a held mail the journal records this one once that one is
            // taken; a mail let go on behind the previous one it has already.
            if (recipient && !run_.endHeld() && !justTheEnd && !aheadNoted()) journal_.beforeMail();
            std::shared_ptr<MailRun> run;
            try {
                run = sendOneMail(to, whileOnWire, next, justTheEnd);
            } catch (...) {
                // The held mail's end went out and was not answered before the Stop.
                if (!run_.active() && heldFailure_ && heldFailure_->inDoubt)
                    carryOut(run_.leaveInDoubt(recipients_.entry(0)));
                // After a Stop the mail's error is the stop's doing; unless in
                // doubt, its end never went.
                if (!run_.active()) {
                    if (!run_.inDoubt()) journal_.notSent();
                    return Outcome::Interrupted;
                }
                if (heldFailure_) return Outcome::Deferred;
                throw;
            }
            // Withdrawn only by a Pause or Stop: the entry stays.
            if (run->withdrawn) return Outcome::Interrupted;
            failed = std::move(run->failed);
            if (!failed) {
                run_.wentThrough();
                // Its end waits for the next mail; with a Stop meanwhile it is not sent.
                if (run->endHeld) return Outcome::Held;
                if (justTheEnd) logSent(components_, jobSettings(), message_, to);
                // A mail that got through before a Stop is done, and its entry goes.
                return Outcome::Sent;
            }
        }
        carryOut(run_.mailFailed({to, recipient, failed->inDoubt, failed->failure}));
        using Then = MailingRun::AfterFailure::Then;
        const MailingRun::AfterFailure after = run_.afterFailure();
        switch (after.then) {
            case Then::Interrupted: return Outcome::Interrupted;
            case Then::Halt: std::rethrow_exception(failed->error);
            case Then::SetAside: {
                try {
                    setAside(to, failed->failure.reply);
                } catch (...) {
                    endSession();
                    throw;
                }
                return Outcome::SetAside;
            }
            case Then::WaitAfterLimit:
            case Then::Retry: {
                using Wait = MailingRun::Wait;
                const Wait wait = after.waiting();
                const std::int64_t until = wait == Wait::AfterLimitReply ? wallMs_() + after.wait * 60000
                                                                         : nowMs_() + after.wait * 1000;
                const std::string sending = sendForm_->message();
                carryOut(run_.waitBegins(wait, until, wallMs_(), failed->failure.reply));
                if (!run_.waitEnded(wait, 0)) return Outcome::Interrupted;
                sendForm_->setMessage(sending);
                break;
            }
        }
    }
}

void SendJob::settleHeld(const WhileOnWire& whileOnWire) {
    const MailingRun::HeldEnd held = run_.settleHeld();
    if (held == MailingRun::HeldEnd::None) return;
    heldFailure_.reset();
    if (held == MailingRun::HeldEnd::Dropped) {
        // Stopped: the held mail is not sent, its entry stays.
        endSession();
        return;
    }
    const Outcome outcome = sendMail(recipients_.entry(0), true, whileOnWire, std::nullopt, true);
    if (outcome != Outcome::Interrupted) carryOut(run_.recipientDone(outcome));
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
        if (run_.inDoubt()) {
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
