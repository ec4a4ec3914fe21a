// A mail that may have been delivered without the server saying so, and a
// mailing that a Send continues: what the job asks before anything more is
// sent, and what it keeps of them.
#include <algorithm>
#include <utility>

#include "config/setting_names.h"
#include "sending/message_digest.h"
#include "sending/send_job.h"

namespace qc::sending {

void SendJob::stoppedAhead(const MailRun& run) {
    // Its entry is first: the mail before it is done.
    if (recipients_.count() == 0 || recipients_.entry(0) != run.recipient) return;
    if (run.failed) {
        if (run.failed->inDoubt)
            carryOut(run_.leaveInDoubt(run.recipient));
        else
            journal_.notSent();  // its end never went
    } else if (run.withdrawn) {
        journal_.notSent();
    } else {
        // It got through before the Stop (the worker wrote its log line): done, as any mail is.
        recipients_.remove(0);
        journal_.sent();
    }
}

void SendJob::carryMailing(const ResumedMailing& resumed) {
    lock_.take();
    carried_ = resumed.refused;
    continued_ = Continued{resumed.subject, resumed.digest};
    if (resumed.countedSent) countedSent_.push_back(*resumed.countedSent);
}

bool SendJob::mayContinue(const std::string& digest) {
    std::optional<Continued> continued = std::exchange(continued_, std::nullopt);
    if (!continued || continued->digest.empty() || continued->digest == digest) return true;
    const Button answer = prompts_.message(
        "Warning",
        "This Send continues an interrupted mailing. " + messageChangedNote(continued->subject) + " Go on?",
        Icon::Warning, Button::Yes | Button::No);
    if (answer == Button::Yes) return true;
    // Asked again at the next Send.
    continued_ = std::move(continued);
    return false;
}

void SendJob::askAboutInDoubt(bool beforeJob) {
    const std::optional<std::string> inDoubt = run_.takeInDoubt();
    if (!inDoubt) return;
    const std::string& entry = *inDoubt;
    // A halted job continues with it first; before a job the list may have changed since.
    int at = -1;
    for (int i = 0; i < (beforeJob ? recipients_.count() : std::min(1, recipients_.count())) && at < 0; ++i)
        if (recipients_.entry(i) == entry) at = i;
    if (at < 0) return;
    const bool sendAgain = askSendAgain(prompts_, entry);
    carryOut(
        run_.inDoubtAnswered(entry, at, beforeJob, sendAgain, settings_.boolean(setting::Program::KeepLog)));
}

void SendJob::showAwaitedEnd() {
    // Once the same end has been awaited from one second to the next.
    const std::uint64_t awaited = SmtpClient.awaitedEnd();
    if (awaited != 0 && awaited == awaitedEnd_)
        sendForm_->setMessage("Waiting for the server to confirm the mail");
    awaitedEnd_ = awaited;
}

}  // namespace qc::sending
