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
        if (!failure) return worker_.onWindow([this] { carryOut(run_.heldTaken()); });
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
    if (run_.inLoop() || run_.active()) return;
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
    if (run_.inLoop()) return;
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
        // Not continued now: the mailing's journal stays this program's.
        if (!mayContinue(digest)) return;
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
    carryOut(run_.start(recipients_.count()));
    sendForm_->setLeftOut(leftOutText(leftOut));
    // The mails of the last minute count, those of an earlier job too.
    rateLimit_.setPerMinute(jobSettings().integer(setting::Send::MaxPerMinute));
    // The recipients of the last day count, those of earlier runs of the program too.
    dailyCap_.setPerDay(jobSettings().integer(setting::Send::MaxPerDay));
    dailyCap_.load(wallMs_());
    RunSendLoop();
}

void SendJob::RunSendLoop() {
    if (!run_.enterLoop()) return;
    // However the loop ends (a failed mail's error leaves it too), it is
    // marked as running no more, and no mail begun behind its last one goes.
    const transport::AtScopeEnd ended([this] {
        dropAhead();
        // Paused, halted or stopped: the last mail's record lasts as well.
        journal_.sync();
        run_.loopLeft();
        pacer_ = nullptr;
    });
    askAboutInDoubt(false);
    loopStart_ = clock_();
    FramePacer pacer{sendForm_.get(), mainWindow_};
    pacer_ = &pacer;
    if (!awaitStart()) {
        carryOut(run_.loopEnds(false));
        return;
    }
    const WhileOnWire whileOnWire{[&] {
                                      sendForm_->setTime(stepTime());
                                      showAwaitedEnd();
                                  },
                                  [&] { pacer.drawNow(); }};
    copies_ = copyDocuments(settings_, message_);
    carryOut(run_.loopBegins({jobSettings().boolean(setting::Send::Backup),
                              jobSettings().integer(setting::Send::RetryMinutes),
                              jobSettings().boolean(setting::Send::SkipRefused),
                              jobSettings().integer(setting::Send::ContinueAfterLimitMinutes),
                              jobSettings().boolean(setting::Send::Simulate),
                              jobSettings().boolean(setting::Send::KeepConnection)}));
    using Step = MailingRun::Step;
    for (Step step; (step = run_.nextStep(aheadNoted())).kind != Step::Kind::None;) {
        const bool backupStep = step.kind == Step::Kind::Backup;
        // A simulation sends nothing that a provider would count.
        if (step.mails && !jobSettings().boolean(setting::Send::Simulate)) {
            const std::string to =
                backupStep ? jobSettings().text(setting::Mail::FromMail) : recipients_.entry(step.at);
            if (!awaitDailyCap(to) || !awaitRateLimit()) break;
        }
        if (!backupStep) {
            const std::string entry = recipients_.entry(step.at);
            carryOut(run_.stepBegins(step));
            // Without a rate limit a mail that another follows may leave its
            // end to it, or let its dialogue begin behind it.
            std::optional<std::string> next = followingEntry(step.at + 1);
            // Stopped on the wire: the entry stays first.
            Outcome outcome = sendMail(entry, true, whileOnWire, next);
            if (outcome == Outcome::Deferred) {
                // The held mail was not taken: its failure is met as its own,
                // and this entry's mail goes after it.
                carryOut(run_.recipientDone(outcome));
                next = followingEntry(1);
                outcome = sendMail(recipients_.entry(0), true, whileOnWire, next, false,
                                   std::exchange(heldFailure_, std::nullopt));
            }
            if (outcome == Outcome::Interrupted) break;
            carryOut(run_.recipientDone(outcome));
        } else {
            // No end is held here: only a recipient's mail that another follows holds one.
            if (step.mails) {
                carryOut(run_.stepBegins(step));
                const std::string self = jobSettings().text(setting::Mail::FromMail);
                if (sendMail(self, false, whileOnWire) == Outcome::Interrupted) break;
                countAgainstDay(self);
            }
            carryOut(run_.backupDone());
        }
        eventStep(pacer);
    }
    settleHeld(whileOnWire);
    const bool logout = jobSettings().boolean(setting::Send::KeepConnection) ||
                        jobSettings().boolean(setting::Send::AutoLogout);
    carryOut(run_.loopEnds(logout));
}

void SendJob::carryOut(const MailingRun::Commands& commands) {
    using Kind = MailingRun::Command::Kind;
    for (const MailingRun::Command& c : commands) {
        switch (c.kind) {
            case Kind::ShowWindow: sendForm_->show(); break;
            case Kind::HideWindow: sendForm_->hide(); break;
            case Kind::ShowMessage: sendForm_->setMessage(c.text); break;
            case Kind::ShowSending: sendForm_->setMessage("Sending: " + recipients_.entry(c.value)); break;
            case Kind::ShowCount: sendForm_->setCount(c.text); break;
            case Kind::ShowTime: sendForm_->setTime(c.text); break;
            case Kind::ShowStepTime: sendForm_->setTime(stepTime(c.value)); break;
            case Kind::ShowProgress: sendForm_->setProgress(c.value); break;
            case Kind::EnableMainWindow: enableMainWindow(c.value != 0); break;
            case Kind::UpdateStatus: state_.UpdateStatus(); break;
            case Kind::RunLoop: RunSendLoop(); break;
            case Kind::DropAhead:
                if (c.value != 0 && aheadNoted()) stoppedAhead_ = ahead_;
                dropAhead(c.value != 0);
                break;
            case Kind::RecheckWaits: mailWait_.recheck(); break;
            case Kind::AbortMail: SmtpClient.abort(); break;
            case Kind::EndSession: endSession(); break;
            case Kind::NoteNotSent: journal_.notSent(c.value != 0); break;
            case Kind::SyncJournal: journal_.sync(); break;
            case Kind::WriteLog: LogFile.WriteLine(c.text); break;
            case Kind::CountSentBeforeJob: countedSent_.push_back(c.text); break;
            case Kind::SettleStoppedAhead:
                if (const std::shared_ptr<MailRun> run = std::exchange(stoppedAhead_, nullptr))
                    stoppedAhead(*run);
                break;
            case Kind::CountAgainstDay: countAgainstDay(recipients_.entry(0)); break;
            case Kind::LogSent: logSent(components_, jobSettings(), message_, recipients_.entry(0)); break;
            case Kind::RemoveEntry: recipients_.remove(c.value); break;
            case Kind::NoteSent: journal_.sent(); break;
            case Kind::NoteMailBegins: journal_.beforeMail(); break;
            case Kind::EndJob: endJob(c.value != 0); break;
            case Kind::WaitUntil:
                // The windows draw as usual while the job waits.
                if (pacer_) pacer_->drawNow();
                (c.value != 0 ? wallWait_ : wait_)(c.time, [this] { return run_.running(); });
                if (pacer_) pacer_->stepDone();
                break;
        }
    }
}

std::string SendJob::stepTime(std::int32_t sent) const {
    const std::int32_t total = run_.totalCount();
    const auto elapsed = static_cast<std::int32_t>(clock_() - loopStart_);
    std::int32_t estimated = 0, remaining = 0;
    // After the first step alone there is nothing to estimate from: both stay 0.
    if (sent >= 1) {
        estimated = estimatedTotal(elapsed, total, sent);
        remaining = estimated - elapsed;
    }
    // The mails still to go wait for the rate limit at the least.
    std::int32_t waits = rateLimit_.secondsFor(total - sent - 1);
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

void SendJob::eventStep(FramePacer& pacer) {
    // The step's events run with the drawing held; a frame then draws what
    // changed in both windows, the step's texts and status included, in one go.
    QCoreApplication::processEvents();
    pacer.frameDue();
    pacer.stepDone();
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
bool SendJob::awaitRateLimit() {
    const std::optional<std::int64_t> until = rateLimit_.waitUntil(nowMs_());
    if (!until) return true;
    carryOut(run_.waitBegins(MailingRun::Wait::RateLimit, *until, wallMs_()));
    return run_.waitEnded(MailingRun::Wait::RateLimit, nowMs_());
}

bool SendJob::awaitStart() {
    if (!startAt_) return true;
    carryOut(run_.waitBegins(MailingRun::Wait::Start, *startAt_, wallMs_()));
    if (!run_.waitEnded(MailingRun::Wait::Start, wallMs_())) return false;
    startAt_.reset();
    // The time of the mailing counts from its start.
    loopStart_ = clock_();
    return true;
}

bool SendJob::awaitDailyCap(const std::string& entry) {
    if (!dailyCap_.active()) return true;
    const long recipients = mailRecipients(entry);
    for (std::optional<std::int64_t> until; (until = dailyCap_.waitUntil(wallMs_(), recipients));) {
        // The time text counts the wait in.
        capUntil_ = until;
        carryOut(run_.waitBegins(MailingRun::Wait::DailyLimit, *until, wallMs_()));
        capUntil_.reset();
        if (!run_.waitEnded(MailingRun::Wait::DailyLimit, wallMs_())) return false;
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
        run_.quitDuringWait();
}

void SendJob::rSendTestClick() {
    if (run_.inLoop() || run_.active()) return;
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
    carryOut(run_.pauseContinue());
}

void SendJob::StopSending(bool keepJournal) {
    startAt_.reset();
    carryOut(run_.stop(keepJournal));
}

void SendJob::enableMainWindow(bool enabled) {
    if (mainWindow_) mainWindow_->setEnabled(enabled);
}

}  // namespace qc::sending
