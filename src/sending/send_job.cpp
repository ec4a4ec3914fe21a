#include "sending/send_job.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QWidget>
#include <chrono>
#include <utility>

#include "common/guarded.h"
#include "config/setting_names.h"
#include "sending/connection_test.h"
#include "sending/connection_trust.h"
#include "sending/frame_pacer.h"
#include "sending/message_digest.h"
#include "sending/send_progress.h"
#include "transport/scope_end.h"

namespace qc::sending {
namespace {

constexpr const char* kLogName = "Quillcast.log";

std::int64_t steadySeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t steadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

SendJob::SendJob(DocumentState& state, Prompts& prompts, const SettingsView& settings,
                 const MessageView& message, RecipientListView& recipients, QWidget* mainWindow)
    : state_(state),
      prompts_(prompts),
      settings_(settings),
      message_(message),
      recipients_(recipients),
      mainWindow_(mainWindow),
      // No parent: disabling the main window must leave this window usable.
      sendForm_(std::make_unique<TSendForm>()),
      components_{SmtpClient, LogFile},
      clock_(steadySeconds),
      nowMs_(steadyMilliseconds),
      wait_([this](std::int64_t untilMs, const std::function<bool()>& goOn) {
          waitServingEvents(nowMs_, untilMs, goOn);
      }),
      wallMs_(wallClockMs),
      wallWait_([this](std::int64_t untilMs, const std::function<bool()>& goOn) {
          waitServingEvents(wallMs_, untilMs, goOn);
      }),
      worker_([this] { mailWait_.wake(); }) {
    LogFile.LogFile = kLogName;
    // The mail whose end went with the next one's envelope: taken, it is done
    // on the window's thread before the next one goes on; not taken, the
    // next one leaves unsent and the failure is met as that mail's own.
    SmtpClient.OnHeldEnd = [this](const std::exception_ptr& failure) {
        heldReported_ = true;
        if (!failure) return worker_.onWindow([this] { heldMailTaken(); });
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            heldFailure_ = Attempt{describeFailure(e, SmtpClient), failure, SmtpClient.endUnanswered()};
        }
    };
    // A mail begun behind the one on the wire waits before its data until the
    // window has noted it in the journal, or withdraws it.
    SmtpClient.MayGoOn = [this] { return worker_.mayGoOn(); };
    // Its data goes only once the journal has it on disk; from then on, the
    // mail is in doubt after a kill until the journal has it sent.
    SmtpClient.OnDataBegins = [this] { journal_.dataBegins(); };
    // The log says when a job's mails went encrypted to a server whose
    // certificate was not verified.
    SmtpClient.OnCertificateNotVerified = [this] {
        if (logsConnections_)
            LogFile.WriteLine("Connection: " + SmtpClient.serverName() +
                              " encrypted, certificate not verified");
    };
    // A certificate that did not pass offers to trust it, wherever its error is shown.
    setErrorOffer(offerTrust);
    // The window's buttons run them from their click signals.
    sendForm_->setHandlers(guarded(prompts_, [this] { PauseContinue(); }),
                           guarded(prompts_, [this] { StopSending(); }));
}

SendJob::~SendJob() {
    SmtpClient.abort();
}

void SendJob::setCredentials(Credentials* credentials) {
    passwordOnWindow(SmtpClient, credentials, worker_);
}

std::string SendJob::validationError() const {
    std::string error;
    if (recipients_.count() == 0) error = "No recipients selected.";
    if (settings_.text(setting::Mail::Server).empty()) error = "No SMTP server specified.";
    if (settings_.text(setting::Mail::FromName).empty()) error = "No From: name specified.";
    if (settings_.text(setting::Mail::FromMail).empty()) error = "No From: e-mail adress specified.";
    if (message_.bodyLines().empty()) error = "Message body is empty.";
    if (message_.subject().empty()) error = "Message subject is empty.";
    if (error.empty()) error = blocksError(settings_, message_);
    // An address that cannot go out stops the job before its first mail, not at that entry.
    if (error.empty()) error = addressesError(recipients_, settings_);
    return error;
}

bool SendJob::validates() {
    const std::string error = validationError();
    if (error.empty()) return true;
    prompts_.message("Error!", error, Icon::Error, static_cast<Buttons>(Button::Ok));
    return false;
}

void SendJob::rExecuteClick() {
    startJob(std::nullopt);
}

void SendJob::rSendAtClick() {
    if (loopActive_ || jobActive_) return;
    // A fault shows now, not at the time the mailing was to start.
    if (!validates()) return;
    // The next full hour.
    constexpr std::int64_t kHourMs = 60LL * 60 * 1000;
    const std::int64_t proposed = (wallMs_() / kHourMs + 1) * kHourMs;
    const std::optional<std::int64_t> at =
        prompts_.dateTime("Send at", "The mailing starts at this date and time:", proposed);
    if (at) sendAt(*at);
}

void SendJob::sendAt(std::int64_t startAtMs) {
    startJob(startAtMs);
}

void SendJob::startJob(std::optional<std::int64_t> startAtMs) {
    // A Send click queued behind a Stop while the stopped loop still finishes its step.
    if (loopActive_) return;
    if (!validates()) return;
    if (startAtMs && *startAtMs <= wallMs_()) startAtMs.reset();
    // Another program's job in this folder keeps its log and journal, and its recipients their one mail.
    if (!lock_.take()) {
        prompts_.message("Warning", JobLock::kBusyText, Icon::Warning, static_cast<Buttons>(Button::Ok));
        return;
    }
    int leftOut = 0;
    try {
        const std::string digest = messageDigest(message_);
        if (!mayContinue(digest)) {
            lock_.release();
            return;
        }
        askAboutInDoubt(true);
        ::unlink(kLogName);  // a log that cannot be deleted gets the new lines appended
        // From here the job reads its settings as they stand now.
        copies_ = copyDocuments(settings_, message_);
        const bool keepLog = jobSettings().boolean(setting::Program::KeepLog);
        if (keepLog) LogFile.WriteLine("Subject: " + message_.subject());
        // Mails in doubt that the person counted as sent.
        for (const std::string& entry : std::exchange(countedSent_, {}))
            if (keepLog) LogFile.WriteLine("Send?: " + entry);
        mailing_ = {message_.subject(), digest};
        logsConnections_ = keepLog;
        // Nobody on the do-not-mail list is mailed: those entries leave before the
        // journal names them, and their addresses leave every copy.
        const std::string listPath = jobSettings().text(setting::Send::DoNotMail);
        doNotMail_ = listPath.empty() ? addresses::DoNotMailList() : addresses::DoNotMailList::open(listPath);
        components_.doNotMail = &doNotMail_;
        leftOut = leaveOutListed(recipients_, doNotMail_, LogFile, jobSettings());
        // A simulated job mails nobody: there is nothing to resume.
        if (!jobSettings().boolean(setting::Send::Simulate)) {
            std::vector<std::string> entries;
            entries.reserve(static_cast<std::size_t>(recipients_.count()));
            for (int i = 0; i < recipients_.count(); ++i) entries.push_back(recipients_.entry(i));
            journal_.start(message_.subject(), std::move(entries), carried_, digest, startAtMs.value_or(0));
        }
    } catch (...) {
        // The job did not start.
        lock_.release();
        throw;
    }
    refused_ = std::exchange(carried_, {});
    startAt_ = startAtMs;
    enableMainWindow(false);
    sendForm_->show();
    sendForm_->setLeftOut(leftOutText(leftOut));
    sentCount_ = 0;
    totalCount_ = recipients_.count() + 1;
    // The mails of the last minute count, those of an earlier job too.
    rateLimit_.setPerMinute(jobSettings().integer(setting::Send::MaxPerMinute));
    // The recipients of the last day count, those of earlier runs of the program too.
    dailyCap_.setPerDay(jobSettings().integer(setting::Send::MaxPerDay));
    dailyCap_.load(wallMs_());
    sendRunning_ = true;
    jobActive_ = true;
    RunSendLoop();
}

void SendJob::RunSendLoop() {
    if (loopActive_) return;
    // However the loop ends (a failed mail's error leaves it too), it is
    // marked as running no more, and no mail begun behind its last one goes.
    loopActive_ = true;
    const transport::AtScopeEnd ended([this] {
        dropAhead();
        // Paused, halted or stopped: the last mail's record lasts as well.
        journal_.sync();
        loopActive_ = false;
    });
    askAboutInDoubt(false);
    mayLookAhead_ = false;
    sentNoted_ = false;
    loopStart_ = clock_();
    FramePacer pacer{sendForm_.get(), mainWindow_};
    if (!awaitStart(pacer)) {
        sendForm_->setMessage("Paused!");
        return;
    }
    const WhileOnWire whileOnWire{[&] {
                                      sendForm_->setTime(stepTime());
                                      showAwaitedEnd();
                                  },
                                  [&] { pacer.drawNow(); }};
    copies_ = copyDocuments(settings_, message_);
    sendForm_->setCount(countText(0, totalCount_));
    sendForm_->setTime("First message is being send.");
    sendForm_->setProgress(0);
    // The backup step ends the loop whatever a click in its event step did.
    // A mail let go on behind the last one is on the wire: a Pause takes effect after it.
    while ((sendRunning_ || aheadNoted()) && sentCount_ < totalCount_) {
        const bool backupStep = sentCount_ == totalCount_ - 1;
        const bool mails = !backupStep || jobSettings().boolean(setting::Send::Backup);
        // A simulation sends nothing that a provider would count.
        if (mails && !jobSettings().boolean(setting::Send::Simulate)) {
            const std::string to = backupStep ? jobSettings().text(setting::Mail::FromMail)
                                              : recipients_.entry(endHeld_ ? 1 : 0);
            if (!awaitDailyCap(pacer, to) || !awaitRateLimit(pacer)) break;
        }
        if (!backupStep) {
            // Behind a mail whose end is held, the next entry's mail carries that end.
            const int at = endHeld_ ? 1 : 0;
            const std::string entry = recipients_.entry(at);
            sendForm_->setMessage("Sending: " + entry);
            // Without a rate limit a mail that another follows may leave its
            // end to it, or let its dialogue begin behind it.
            std::optional<std::string> next = followingEntry(at + 1);
            // Stopped on the wire: the entry stays first.
            Outcome outcome = sendMail(entry, true, pacer, whileOnWire, next);
            if (outcome == Outcome::Deferred) {
                // The held mail was not taken: its failure is met as its own,
                // and this entry's mail goes after it.
                endHeld_ = false;
                next = followingEntry(1);
                outcome = sendMail(recipients_.entry(0), true, pacer, whileOnWire, next, false,
                                   std::exchange(heldFailure_, std::nullopt));
            }
            if (outcome == Outcome::Interrupted) break;
            if (outcome == Outcome::Held) {
                eventStep(pacer);
                continue;
            }
            finishStep(outcome);
        } else {
            // No end is held here: only a recipient's mail that another follows holds one.
            if (mails) {
                sendForm_->setMessage("Sending backup copy");
                const std::string self = jobSettings().text(setting::Mail::FromMail);
                if (sendMail(self, false, pacer, whileOnWire) == Outcome::Interrupted) break;
                countAgainstDay(self);
            }
            sendRunning_ = false;
        }
        countStep();
        eventStep(pacer);
    }
    settleHeld(pacer, whileOnWire);
    // Stopped while a mail was on the wire: its outcome is known now.
    if (std::exchange(endPending_, false)) endJob(endKeepsJournal_);
    if (sentCount_ != totalCount_) {
        sendForm_->setMessage("Paused!");
        return;
    }
    complete();
}

std::string SendJob::stepTime() const {
    const auto elapsed = static_cast<std::int32_t>(clock_() - loopStart_);
    std::int32_t estimated = 0, remaining = 0;
    // After the first step alone there is nothing to estimate from: both stay 0.
    if (sentCount_ >= 1) {
        estimated = estimatedTotal(elapsed, totalCount_, sentCount_);
        remaining = estimated - elapsed;
    }
    // The mails still to go wait for the rate limit at the least.
    std::int32_t waits = rateLimit_.secondsFor(totalCount_ - sentCount_ - 1);
    // And the wait for the daily limit or the start that runs.
    if (startAt_)
        waits += static_cast<std::int32_t>(std::max<std::int64_t>(0, *startAt_ - wallMs_() + 999) / 1000);
    if (capUntil_)
        waits += static_cast<std::int32_t>(std::max<std::int64_t>(0, *capUntil_ - wallMs_() + 999) / 1000);
    if (waits > remaining) {
        remaining = waits;
        estimated = elapsed + remaining;
    }
    return timeText(elapsed, estimated, remaining);
}

void SendJob::countStep() {
    sendForm_->setProgress(barPosition(sentCount_, totalCount_));
    sendForm_->setCount(countText(sentCount_ + 1, totalCount_));
    sendForm_->setTime(stepTime());
    state_.UpdateStatus();
    ++sentCount_;
}

void SendJob::eventStep(FramePacer& pacer) {
    // The step's events run with the drawing held; a frame then draws what
    // changed in both windows, the step's texts and status included, in one go.
    QCoreApplication::processEvents();
    pacer.frameDue();
    pacer.stepDone();
}

void SendJob::complete() {
    sendRunning_ = false;
    jobActive_ = false;
    sendForm_->setMessage("Completed!");
    sendForm_->setProgress(1000);
    // A kept session ends with QUIT after the backup copy. With a connection
    // a mail, "Logout automatically" closes the one the last mail left open
    // (after a refused recipient set aside).
    if (jobSettings().boolean(setting::Send::KeepConnection) ||
        jobSettings().boolean(setting::Send::AutoLogout))
        endSession();
    sendForm_->hide();
    enableMainWindow(true);
    endJob();
}

void SendJob::freeWorker() {
    dropAhead();
    mailWait_.untilEnded(worker_, {});
    SmtpClient.resetAbort();
}

void SendJob::onWorker(MailWorker::Task task) {
    freeWorker();
    const MailWorker::Ticket ticket = worker_.start(std::move(task));
    mailWait_.untilEnded(worker_, {}, ticket);
    if (const std::exception_ptr error = worker_.error(ticket)) std::rethrow_exception(error);
}

void SendJob::endSession() {
    onWorker([this] { SmtpClient.endSession(); });
}
bool SendJob::awaitRateLimit(FramePacer& pacer) {
    const std::optional<std::int64_t> until = rateLimit_.waitUntil(nowMs_());
    if (!until) return true;
    sendForm_->setMessage("Waiting for the rate limit");
    // The windows draw as usual while the job waits.
    pacer.drawNow();
    wait_(*until, [this] { return sendRunning_; });
    pacer.stepDone();
    return sendRunning_;
}

bool SendJob::awaitStart(FramePacer& pacer) {
    if (!startAt_) return true;
    const std::int64_t at = *startAt_;
    sendForm_->setCount(countText(0, totalCount_));
    sendForm_->setMessage("Waiting: the mailing starts at " + startTimeText(at, wallMs_()) + ".");
    sendForm_->setTime(stepTime());
    // The windows draw as usual while the job waits.
    pacer.drawNow();
    wallWait_(at, [this] { return sendRunning_; });
    pacer.stepDone();
    if (!sendRunning_ || wallMs_() < at) return false;
    startAt_.reset();
    // The time of the mailing counts from its start.
    loopStart_ = clock_();
    return true;
}

bool SendJob::awaitDailyCap(FramePacer& pacer, const std::string& entry) {
    if (!dailyCap_.active()) return true;
    const long recipients = mailRecipients(entry);
    for (std::optional<std::int64_t> until; (until = dailyCap_.waitUntil(wallMs_(), recipients));) {
        sendForm_->setMessage("Waiting for the daily limit: the next mail goes at " + clockTime(*until) +
                              ".");
        capUntil_ = until;
        sendForm_->setTime(stepTime());
        // The windows draw as usual while the job waits.
        pacer.drawNow();
        wallWait_(*until, [this] { return sendRunning_; });
        capUntil_.reset();
        pacer.stepDone();
        if (!sendRunning_) return false;
    }
    return true;
}

long SendJob::mailRecipients(const std::string& entry) const {
    return envelopeCount(entry, components_, *copies_.settings, *copies_.message);
}

void SendJob::countAgainstDay(const std::string& entry) {
    if (jobSettings().boolean(setting::Send::Simulate)) return;
    // Kept even without a limit, for a limit set later; synced only for a
    // limit, which a lost line would let the day pass by one mail.
    dailyCap_.sent(wallMs_(), mailRecipients(entry), dailyCap_.active());
}

void SendJob::waitServingEvents(const std::function<std::int64_t()>& nowMs, std::int64_t untilMs,
                                const std::function<bool()>& goOn) {
    // The elapsed time advances during the wait; a quit ends it, the job paused.
    if (!mailWait_.untilTime(nowMs, untilMs, goOn, [this] { sendForm_->setTime(stepTime()); }))
        sendRunning_ = false;
}

void SendJob::rSendTestClick() {
    if (loopActive_ || jobActive_) return;
    if (!validates()) return;
    const std::string entry = recipients_.entry(recipients_.currentIndex());
    const std::string self = settings_.text(setting::Mail::FromMail);
    const DocumentCopies copies = copyDocuments(settings_, message_);
    logsConnections_ = false;  // a test mail leaves the log as it is
    // On the mail worker as a job's mails are, the window disabled meanwhile.
    enableMainWindow(false);
    try {
        onWorker([this, entry, self, copies] {
            try {
                sendTestMail(entry, self, components_, *copies.settings, *copies.message);
            } catch (...) {
                SmtpClient.endSession();
                throw;
            }
            SmtpClient.endSession();
        });
    } catch (...) {
        enableMainWindow(true);
        throw;
    }
    enableMainWindow(true);
    // The provider counts the test mail against the day as well.
    dailyCap_.sent(wallMs_(), 1, dailyCap_.active());
    prompts_.message("Send test", "Test mail sent to " + self + ".", Icon::Information,
                     static_cast<Buttons>(Button::Ok));
}

void SendJob::PauseContinue() {
    if (!jobActive_) return;  // a click that was queued behind Stop
    if (sendRunning_) {
        sendRunning_ = false;
        // The mail on the wire ends as it goes; the next one does not begin.
        dropAhead(false);
        mailWait_.recheck();  // a pause acts at once during a wait
        return;
    }
    sendRunning_ = true;
    // A Continue handled inside the running loop's event step cancels the pause
    // it follows; the loop goes on and no second one starts.
    RunSendLoop();
}

void SendJob::StopSending(bool keepJournal) {
    const bool wasActive = jobActive_;
    sendRunning_ = false;
    startAt_.reset();
    jobActive_ = false;
    // A mail let go on behind the last one is on the wire too, and ended here.
    const std::shared_ptr<MailRun> noted = aheadNoted() ? ahead_ : nullptr;
    dropAhead();
    mailWait_.recheck();
    // The mail on the wire ends now: its connection is closed, with no QUIT
    // and no end of data (the worker then lets the session go).
    if (mailOnWire_) SmtpClient.abort();
    sendForm_->hide();
    enableMainWindow(true);
    // An idle kept session ends with QUIT, while the window answers.
    if (!mailOnWire_) endSession();
    if (noted) stoppedAhead(*noted);
    if (!wasActive) return;
    // The mail on the wire tells once it has ended whether it is in doubt.
    if (mailOnWire_) {
        endPending_ = true;
        endKeepsJournal_ = keepJournal;
    } else {
        endJob(keepJournal);
    }
}

void SendJob::enableMainWindow(bool enabled) {
    if (mainWindow_) mainWindow_->setEnabled(enabled);
}

}  // namespace qc::sending
