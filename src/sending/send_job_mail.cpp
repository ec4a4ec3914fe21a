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
                                                     const WhileOnWire& whileOnWire) {
    rateLimit_.started(nowMs_());
    std::optional<Attempt> failed;
    mailOnWire_ = true;
    const auto offTheWire = [this] { mailOnWire_ = false; };
    try {
        onWorker(
            [this, recipient, copies = copies_, &failed] {
                try {
                    ComposeForRecipient(recipient, components_, *copies.settings, *copies.message);
                } catch (const std::exception& e) {
                    if (isTransportError(e)) {
                        failed = Attempt{describeFailure(e, SmtpClient), std::current_exception()};
                        return;
                    }
                    SmtpClient.EndSession();
                    throw;
                } catch (...) {
                    SmtpClient.EndSession();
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
                                   const WhileOnWire& whileOnWire) {
    for (int retries = 0;; ++retries) {
        // A session ended after a Stop may still be saying goodbye.
        freeWorker();
        if (!jobActive_) return Outcome::Interrupted;
        if (recipient) journal_.onWire();
        std::optional<Attempt> failed;
        try {
            failed = sendOneMail(to, whileOnWire);
        } catch (...) {
            // After a Stop the mail's error is the stop's doing.
            if (!jobActive_) return Outcome::Interrupted;
            throw;
        }
        // A mail that got through before a Stop is done, and its entry goes.
        if (!failed) return Outcome::Sent;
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

void SendJob::setAside(const std::string& entry, const std::string& reply) {
    // The log line first: when it cannot be written the job halts with the
    // entry still first in the list and in the journal, as after any failed mail.
    if (settings_.boolean(setting::Program::KeepLog)) LogFile.WriteLine("Refused: " + entry + " (" + reply + ")");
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
