// One mail of a send job with what its failure means: a wait and another
// try, the recipient set aside, or the job halted; and the refused list at
// the job's end.
#include "sending/send_job.h"

#include <QEventLoop>
#include <QTimer>
#include <chrono>

#include "common/list_file.h"
#include "sending/frame_pacer.h"
#include "sending/mail_failure.h"

namespace qc::sending {
namespace {

// Errors of the server or the connection; others (files, the log) halt the job.
bool isTransportError(const std::exception& e) {
    return dynamic_cast<const transport::ETcpIpError*>(&e) ||
           dynamic_cast<const transport::EConvertError*>(&e);
}

}  // namespace

SendJob::Outcome SendJob::sendMail(const std::string& to, bool recipient) {
    for (int retries = 0;; ++retries) {
        if (recipient) journal_.onWire();
        MailFailure failure;
        std::optional<int> wait;
        FailureAction action = FailureAction::Halt;
        try {
            compose(to);
            return Outcome::Sent;
        } catch (const std::exception& e) {
            if (!isTransportError(e)) throw;
            failure = describeFailure(e, SmtpClient);
            wait = retryWait(settings_.integer("Send.RetryMinutes"), retries);
            action =
                decideFailure(failure, recipient && settings_.boolean("Send.SkipRefused"), wait.has_value());
            if (action == FailureAction::Halt) throw;
        }
        if (action == FailureAction::SetAside) {
            setAside(to, failure.reply);
            return Outcome::SetAside;
        }
        const std::string sending = sendForm_->message();
        sendForm_->setMessage("Waiting to retry: " + failure.reply);
        SmtpClient.Disconnect();  // the retry starts on a fresh connection
        waitForRetry(*wait);
        if (!sendRunning_ || !jobActive_) return Outcome::Interrupted;
        sendForm_->setMessage(sending);
    }
}

void SendJob::waitForRetry(int seconds) {
    if (pacer_) pacer_->release();
    if (retryWait_) {
        retryWait_(seconds);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(std::chrono::seconds(seconds), &loop, &QEventLoop::quit);
    waiting_ = &loop;
    loop.exec();
    waiting_ = nullptr;
}

void SendJob::setAside(const std::string& entry, const std::string& reply) {
    refused_.push_back({entry, reply});
    journal_.refused(reply);
    if (settings_.boolean("Program.KeepLog")) LogFile.WriteLine("Refused: " + entry + " (" + reply + ")");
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
