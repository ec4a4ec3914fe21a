#pragma once
// The send job: validates, then mails the message to every entry of the
// recipient list, always the first one, removing each once its mail is done,
// and at the end a backup copy to the sender. It runs on the window thread and
// lets queued events run once between two mails, which is where the progress
// window's Pause/Continue and Stop take effect.
#include <cstdint>
#include <functional>
#include <memory>

#include "common/credentials.h"
#include "common/document_state.h"
#include "common/prompts.h"
#include "common/views.h"
#include "sending/compose.h"
#include "sending/log_file.h"
#include "sending/rate_limit.h"
#include "sending/send_form.h"
#include "transport/tcpip.h"

class QEventLoop;
class QWidget;

namespace qc::sending {

class FramePacer;

class SendJob {
public:
    SendJob(DocumentState& state, Prompts& prompts, const SettingsView& settings, const MessageView& message,
            RecipientListView& recipients, QWidget* mainWindow);
    ~SendJob();
    SendJob(const SendJob&) = delete;
    SendJob& operator=(const SendJob&) = delete;

    // The send button. An error raised by a mail leaves this handler with the
    // job halted as it stood: the entry still first, the window disabled.
    void rExecuteClick();
    void RunSendLoop();
    void PauseContinue();
    void StopSending();

    TSendForm& sendForm() { return *sendForm_; }

    bool SendRunning() const { return sendRunning_; }
    std::int32_t SentCount() const { return sentCount_; }
    std::int32_t TotalCount() const { return totalCount_; }

    transport::T_SMTP SmtpClient;
    transport::T_Mail MailClient;
    transport::T_Mime MimeClient;
    TLogFile LogFile;

    // Where the login's password comes from.
    void setCredentials(Credentials* credentials);

    // The clock in whole seconds that the times are taken from.
    void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
    // The rate limit's clock in milliseconds, and its wait: it serves the
    // window's events until the time given or until goOn turns false (a
    // Pause or Stop during the wait), whichever comes first.
    using Wait = std::function<void(std::int64_t untilMs, const std::function<bool()>& goOn)>;
    void setWaitClock(std::function<std::int64_t()> nowMs, Wait wait) {
        nowMs_ = std::move(nowMs);
        wait_ = std::move(wait);
    }

private:
    // The first failing check's text, in the order the checks are made, is
    // replaced by every later failing one.
    std::string validationError() const;
    // One attempt at one mail. A mail that fails ends the kept session, so
    // that a retry starts on a fresh connection.
    void sendOneMail(const std::string& recipient);
    // Waits, when the rate limit asks, before the next mail; false when the
    // job was paused or stopped during the wait.
    bool awaitRateLimit(FramePacer& pacer);
    // The waiting of a real job: a nested event loop that a timer, a Pause
    // or a Stop ends.
    void waitServingEvents(std::int64_t untilMs, const std::function<bool()>& goOn);
    void complete();
    void enableMainWindow(bool enabled);

    DocumentState& state_;
    Prompts& prompts_;
    const SettingsView& settings_;
    const MessageView& message_;
    RecipientListView& recipients_;
    QWidget* mainWindow_;
    std::unique_ptr<TSendForm> sendForm_;
    MailComponents components_;
    std::function<std::int64_t()> clock_;
    std::function<std::int64_t()> nowMs_;
    Wait wait_;
    RateLimit rateLimit_;
    QEventLoop* waiting_ = nullptr;

    bool sendRunning_ = false;
    std::int32_t sentCount_ = 0;
    std::int32_t totalCount_ = 0;
    // Between the start of a job and its completion or Stop.
    bool jobActive_ = false;
    // A loop is running (possibly inside the events it lets run).
    bool loopActive_ = false;
};

}  // namespace qc::sending
