#include "sending/send_job.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <chrono>

#include "common/guarded.h"
#include "sending/connection_test.h"
#include "sending/frame_pacer.h"
#include "sending/send_progress.h"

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

// Marks a loop as running for as long as it is on the stack, also when a mail
// fails and the error leaves it.
class LoopMark {
public:
    explicit LoopMark(bool& flag) : flag_(flag) { flag_ = true; }
    ~LoopMark() { flag_ = false; }
    LoopMark(const LoopMark&) = delete;
    LoopMark& operator=(const LoopMark&) = delete;

private:
    bool& flag_;
};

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
      components_{SmtpClient, MailClient, MimeClient, LogFile},
      clock_(steadySeconds),
      nowMs_(steadyMilliseconds),
      wait_([this](std::int64_t untilMs, const std::function<bool()>& goOn) {
          waitServingEvents(untilMs, goOn);
      }) {
    MailClient.SMTP = &SmtpClient;
    MimeClient.Mail = &MailClient;
    LogFile.LogFile = kLogName;
    // The window's buttons run them from their click signals.
    sendForm_->setHandlers(guarded(prompts_, [this] { PauseContinue(); }),
                           guarded(prompts_, [this] { StopSending(); }));
}

SendJob::~SendJob() = default;

void SendJob::setCredentials(Credentials* credentials) {
    passwordFrom(SmtpClient, credentials);
}

std::string SendJob::validationError() const {
    std::string error;
    if (recipients_.count() == 0) error = "No recipients selected.";
    if (settings_.text("Mail.Server").empty()) error = "No SMTP server specified.";
    if (settings_.text("Mail.FromName").empty()) error = "No From: name specified.";
    if (settings_.text("Mail.FromMail").empty()) error = "No From: e-mail adress specified.";
    if (message_.bodyLines().empty()) error = "Message body is empty.";
    if (message_.subject().empty()) error = "Message subject is empty.";
    return error;
}

void SendJob::rExecuteClick() {
    // A Send click queued behind a Stop while the stopped loop still finishes its step.
    if (loopActive_) return;
    const std::string error = validationError();
    if (!error.empty()) {
        prompts_.message("Error!", error, Icon::Error, static_cast<Buttons>(Button::Ok));
        return;
    }
    ::unlink(kLogName);  // a log that cannot be deleted gets the new lines appended
    if (settings_.boolean("Program.KeepLog")) LogFile.WriteLine("Subject: " + message_.subject());
    enableMainWindow(false);
    sendForm_->show();
    sentCount_ = 0;
    totalCount_ = recipients_.count() + 1;
    rateLimit_ = RateLimit(settings_.integer("Send.MaxPerMinute"));
    sendRunning_ = true;
    jobActive_ = true;
    RunSendLoop();
}

void SendJob::RunSendLoop() {
    if (loopActive_) return;
    LoopMark mark(loopActive_);
    const std::int64_t start = clock_();
    std::int32_t estimated = 0, remaining = 0;
    FramePacer pacer{sendForm_.get(), mainWindow_};
    sendForm_->setCount(CountText(0, totalCount_));
    sendForm_->setTime("First message is being send.");
    sendForm_->setProgress(0);
    // The backup step ends the loop whatever a click in its event step did.
    while (sendRunning_ && sentCount_ < totalCount_) {
        const bool backupStep = sentCount_ == totalCount_ - 1;
        const bool mails = !backupStep || settings_.boolean("Send.Backup");
        // A simulation sends nothing that a provider would count.
        if (mails && !settings_.boolean("Send.Simulate") && !awaitRateLimit(pacer)) break;
        if (!backupStep) {
            const std::string entry = recipients_.entry(0);
            sendForm_->setMessage("Sending: " + entry);
            sendOneMail(entry);
            recipients_.remove(0);
        } else {
            if (mails) {
                sendForm_->setMessage("Sending backup copy");
                sendOneMail(settings_.text("Mail.FromMail"));
            }
            sendRunning_ = false;
        }
        sendForm_->setProgress(BarPosition(sentCount_, totalCount_));
        sendForm_->setCount(CountText(sentCount_ + 1, totalCount_));
        const auto elapsed = static_cast<std::int32_t>(clock_() - start);
        // After the first step alone there is nothing to estimate from: both stay 0.
        if (sentCount_ >= 1) {
            estimated = EstimatedTotal(elapsed, totalCount_, sentCount_);
            remaining = estimated - elapsed;
        }
        // The mails still to go wait for the rate limit at the least.
        const std::int32_t waits = rateLimit_.secondsFor(totalCount_ - sentCount_ - 1);
        if (waits > remaining) {
            remaining = waits;
            estimated = elapsed + remaining;
        }
        sendForm_->setTime(TimeText(elapsed, estimated, remaining));

        // The step's events run with the drawing held; a frame then draws
        // what changed in both windows, the step's texts and status included,
        // in one go.
        state_.updateStatus();
        QCoreApplication::processEvents();
        pacer.frameDue();
        pacer.stepDone();
        ++sentCount_;
    }
    if (sentCount_ != totalCount_) {
        sendForm_->setMessage("Paused!");
        return;
    }
    complete();
}

void SendJob::complete() {
    sendRunning_ = false;
    jobActive_ = false;
    sendForm_->setMessage("Completed!");
    sendForm_->setProgress(1000);
    // QUIT after the backup copy; without it a kept session stays open for
    // the next job as long as the server keeps it.
    if (settings_.boolean("Send.AutoLogout")) SmtpClient.EndSession();
    sendForm_->hide();
    enableMainWindow(true);
}

void SendJob::sendOneMail(const std::string& recipient) {
    rateLimit_.started(nowMs_());
    try {
        ComposeForRecipient(recipient, components_, settings_, message_);
    } catch (...) {
        SmtpClient.EndSession();
        throw;
    }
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

void SendJob::waitServingEvents(std::int64_t untilMs, const std::function<bool()>& goOn) {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    waiting_ = &loop;
    while (goOn()) {
        const std::int64_t left = untilMs - nowMs_();
        if (left <= 0) break;
        timer.start(static_cast<int>(std::min<std::int64_t>(left, 60000)));
        loop.exec();
    }
    waiting_ = nullptr;
}

void SendJob::PauseContinue() {
    if (!jobActive_) return;  // a click that was queued behind Stop
    if (sendRunning_) {
        sendRunning_ = false;
        if (waiting_) waiting_->quit();  // a pause acts at once during a wait
        return;
    }
    sendRunning_ = true;
    // A Continue handled inside the running loop's event step cancels the pause
    // it follows; the loop goes on and no second one starts.
    RunSendLoop();
}

void SendJob::StopSending() {
    sendRunning_ = false;
    jobActive_ = false;
    if (waiting_) waiting_->quit();
    // Events run only between two mails: the session is idle and ends with QUIT.
    SmtpClient.EndSession();
    sendForm_->hide();
    enableMainWindow(true);
}

void SendJob::enableMainWindow(bool enabled) {
    if (mainWindow_) mainWindow_->setEnabled(enabled);
}

}  // namespace qc::sending
