// One mail of a send job with what its failure means: a wait and another
// try, the recipient set aside, or the job halted; and the refused list at
// the job's end.
#include "common/list_file.h"
#include "config/setting_names.h"
#include "sending/frame_pacer.h"
#include "sending/mail_failure.h"
#include "sending/send_job.h"

namespace qc::sending {
namespace {

// Errors of the server or the connection; others (files, the log) halt the job.
bool isTransportError(const std::exception& e) {
    return dynamic_cast<const transport::ETcpIpError*>(&e) ||
           dynamic_cast<const transport::EConvertError*>(&e);
}

}  // namespace

std::optional<SendJob::Attempt> SendJob::sendOneMail(const std::string& recipient,
                                                     const WhileOnWire& whileOnWire, bool follows,
                                                     bool endOnly) {
    if (!endOnly) rateLimit_.started(nowMs_());
    std::optional<Attempt> failed;
    mailOnWire_ = true;
    const auto offTheWire = [this] { mailOnWire_ = false; };
    try {
        onWorker(
            [this, recipient, copies = copies_, &failed, follows, endOnly] {
                // A held end this mail was to carry and did not (it failed
                // first, or sent nothing) goes alone, its outcome its own.
                const bool carrying = !endOnly && SmtpClient.endHeld();
                heldReported_ = false;
                const auto carried = [&] {
                    if (carrying && !heldReported_) SmtpClient.carryHeldEnd();
                };
                try {
                    SmtpClient.HoldEnd = follows;
                    if (endOnly)
                        SmtpClient.sendHeldEnd();
                    else
                        ComposeForRecipient(recipient, components_, *copies.settings, *copies.message);
                    carried();
                } catch (const std::exception& e) {
                    try {
                        carried();
                    } catch (...) {
                        SmtpClient.endSession();
                        throw;
                    }
                    if (isTransportError(e)) {
                        failed = Attempt{describeFailure(e, SmtpClient), std::current_exception()};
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
            },
            whileOnWire);
    } catch (...) {
        offTheWire();
        throw;
    }
    offTheWire();
    return failed;
}

SendJob::Outcome SendJob::sendMail(const std::string& to, bool recipient, FramePacer& pacer,
                                   const WhileOnWire& whileOnWire, bool follows, bool endOnly,
                                   std::optional<Attempt> earlier) {
    for (int retries = 0;; ++retries) {
        // A session ended after a Stop may still be saying goodbye.
        freeWorker();
        if (!jobActive_) return Outcome::Interrupted;
        std::optional<Attempt> failed = std::exchange(earlier, std::nullopt);
        // A try again sends the whole mail.
        const bool justTheEnd = endOnly && retries == 0;
        if (!failed) {
            // Behind a held mail the journal records this one once that one is taken.
            if (recipient && !endHeld_ && !justTheEnd) journal_.onWire();
            try {
                failed = sendOneMail(to, whileOnWire, follows, justTheEnd);
            } catch (...) {
                // After a Stop the mail's error is the stop's doing.
                if (!jobActive_) return Outcome::Interrupted;
                if (heldFailure_) return Outcome::Deferred;
                throw;
            }
            if (!failed) {
                // Its end waits for the next mail; with a Stop meanwhile it is not sent.
                if (SmtpClient.endHeld()) {
                    endHeld_ = true;
                    return Outcome::Held;
                }
                if (justTheEnd && settings_.boolean(setting::Program::KeepLog))
                    LogFile.WriteLine(sentLogLine(to));
                // A mail that got through before a Stop is done, and its entry goes.
                return Outcome::Sent;
            }
        }
        const std::optional<int> wait = retryWait(settings_.integer(setting::Send::RetryMinutes), retries);
        const FailureAction action = decideFailure(
            failed->failure, recipient && settings_.boolean(setting::Send::SkipRefused), wait.has_value());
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
        if (action == FailureAction::Halt) std::rethrow_exception(failed->error);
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

void SendJob::heldMailTaken() {
    endHeld_ = false;
    if (settings_.boolean(setting::Program::KeepLog)) LogFile.WriteLine(sentLogLine(recipients_.entry(0)));
    finishStep(Outcome::Sent);
    countStep();
    // The mail that carried the end goes on to its data.
    journal_.onWire();
}

void SendJob::finishStep(Outcome outcome) {
    recipients_.remove(0);
    if (outcome == Outcome::Sent) journal_.sent();
}

void SendJob::settleHeld(FramePacer& pacer, const WhileOnWire& whileOnWire) {
    if (!std::exchange(endHeld_, false)) return;
    heldFailure_.reset();
    if (!jobActive_) {
        // Stopped: the held mail is not sent, its entry stays.
        endSession();
        return;
    }
    const Outcome outcome = sendMail(recipients_.entry(0), true, pacer, whileOnWire, false, true);
    if (outcome == Outcome::Interrupted) return;
    finishStep(outcome);
    countStep();
}

void SendJob::setAside(const std::string& entry, const std::string& reply) {
    // The log line first: when it cannot be written the job halts with the
    // entry still first in the list and in the journal, as after any failed mail.
    if (settings_.boolean(setting::Program::KeepLog))
        LogFile.WriteLine("Refused: " + entry + " (" + reply + ")");
    refused_.push_back({entry, reply});
    journal_.refused(reply);
}

void SendJob::endJob() {
    journal_.finish();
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
