#pragma once
// The send job: validates, then mails the message to every entry of the
// recipient list, always the first one, removing each once its mail is done,
// and at the end a backup copy to the sender. The job runs on the window's
// thread; each mail is composed and sent on the mail worker's thread while the
// window serves its events, so Pause and Stop are handled at once: Stop ends
// the mail on the wire, Pause takes effect after it. Its state and rules are
// MailingRun's; the job feeds it and carries out what it says.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "common/credentials.h"
#include "common/document_state.h"
#include "common/prompts.h"
#include "common/views.h"
#include "sending/compose.h"
#include "sending/daily_cap.h"
#include "sending/document_copies.h"
#include "sending/job_lock.h"
#include "sending/journal.h"
#include "sending/log_file.h"
#include "sending/mail_failure.h"
#include "sending/mail_wait.h"
#include "sending/mail_worker.h"
#include "sending/mailing_run.h"
#include "sending/rate_limit.h"
#include "sending/resume.h"
#include "sending/send_form.h"
#include "transport/tcpip.h"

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
    // "Send at…": asks for a date and time, then starts the job as Send does,
    // waiting until that time (wall clock) before its first mail.
    void rSendAtClick();
    // A job that waits until startAtMs (wall clock) before its first mail;
    // one already due starts at once.
    void sendAt(std::int64_t startAtMs);
    void RunSendLoop();
    void PauseContinue();
    // keepJournal: the program is quitting; the journal stays, still this
    // program's (and the lock with it), so that the next start offers the
    // mailing back.
    void StopSending(bool keepJournal = false);
    // "Send test": the selected recipient's mail (or the first one's) to the
    // From address only, "[Test] " before its subject, through the same
    // session steps as a job. The recipient list and the log stay as they are.
    void rSendTestClick();

    TSendForm& sendForm() { return *sendForm_; }

    bool SendRunning() const { return run_.running(); }
    // A job runs, is paused or is halted by an error.
    bool jobInProgress() const { return run_.active(); }
    std::int32_t SentCount() const { return run_.sentCount(); }
    std::int32_t TotalCount() const { return run_.totalCount(); }

    // The mail components: the mail worker uses them while a mail is on the
    // wire, the window's thread only between two mails.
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
    // Pause or Stop during the wait), whichever comes first. A wait before
    // a retry passes the same way.
    using Wait = std::function<void(std::int64_t untilMs, const std::function<bool()>& goOn)>;
    void setWaitClock(std::function<std::int64_t()> nowMs, Wait wait) {
        nowMs_ = std::move(nowMs);
        wait_ = std::move(wait);
    }

    // The wall clock in milliseconds since 1970 that the daily limit counts
    // by, and its wait, as setWaitClock's: the time of day is looked at anew
    // at every tick, so a machine that slept is not late by its sleep.
    void setWallClock(std::function<std::int64_t()> nowMs, Wait wait) {
        wallMs_ = std::move(nowMs);
        wallWait_ = std::move(wait);
    }

    // Where a job keeps its journal (Quillcast.qcj); empty: a job keeps none.
    void setJournalFile(std::string path) {
        lock_.setJournalPath(path);
        journal_.setPath(std::move(path));
    }

    // The file a job's refused recipients are saved in.
    static constexpr const char* kRefusedName = "Quillcast-refused.qcr";
    const std::vector<Refusal>& refused() const { return refused_; }
    // Recipients an interrupted mailing had set aside: the next job counts
    // and saves them with its own.
    void carryRefused(std::vector<Refusal> refused) { carried_ = std::move(refused); }
    // A mailing offered back at start-up: the next Send continues it (and
    // says so when the message changed since), with its refused recipients
    // and the mail in doubt the person counted as sent.
    void carryMailing(const ResumedMailing& resumed);
    // The entry whose mail may have been delivered without the server saying
    // so; the next Send or Continue asks about it before anything is sent.
    const std::optional<std::string>& mailInDoubt() const { return run_.inDoubt(); }

private:
    // The send button's job, with the time it waits for when it has one.
    void startJob(std::optional<std::int64_t> startAtMs);
    // Waits for the start time of a mailing set for later; false when the job
    // was paused or stopped during the wait.
    bool awaitStart();
    // The first failing check's text, in the order the checks are made, is
    // replaced by every later failing one.
    std::string validationError() const;
    // Shows the first failing check's error; false when there is one.
    bool validates();
    // One attempt at one mail, on the worker, while the window serves its
    // events. A failure of the server or the connection comes back
    // described, with the error to raise should it halt the job, and the
    // session as the failure left it; any other error ends the session and
    // leaves as an exception.
    struct Attempt {
        MailFailure failure;
        std::exception_ptr error;
        // The mail's end went out without a reply: it is never tried again by itself.
        bool inDoubt = false;
    };
    // A mail on the worker and what became of it, for the window to read once it has ended.
    struct MailRun {
        MailWorker::Ticket ticket = 0;
        std::string recipient;
        std::optional<Attempt> failed;
        // It did not go: withdrawn before its data, or the mail before it failed.
        bool withdrawn = false;
        bool endHeld = false;
        bool serverPipelines = false;
        // Begun behind another and let go on: the journal has it on the wire.
        bool noted = false;
    };
    // next: another recipient's mail comes next, so the transport may hold
    // back this one's final "." for it, or the next mail's dialogue begins
    // behind this one; endOnly: only the held "." of the first entry's mail
    // goes, alone.
    std::shared_ptr<MailRun> sendOneMail(const std::string& recipient, const WhileOnWire& whileOnWire,
                                         const std::optional<std::string>& next, bool endOnly);
    // The entry at that place of the list when its mail may follow another
    // at once (without a rate limit): it may take the held end of that one,
    // or begin behind it.
    std::optional<std::string> followingEntry(int at) const;
    // Puts a mail's task on the worker: at once, or behind the running one.
    std::shared_ptr<MailRun> startMail(const std::string& recipient, bool holdEnd, bool endOnly, bool behind);
    // The mails begun behind the one on the wire do not go (their entries
    // stay); one already let go on is ended as a Stop ends the mail on the
    // wire, or with alsoLetGoOn false goes on.
    void dropAhead(bool alsoLetGoOn = true);
    // The mail on the wire went through: the journal takes it as sent and
    // the one begun behind it as on the wire, which then goes on at once.
    void noteAhead();
    bool aheadNoted() const { return ahead_ && ahead_->noted; }
    using Outcome = MailingRun::Outcome;
    // One mail, tried again after temporary failures as the settings allow;
    // an error that halts the job leaves as an exception. Interrupted also
    // when Stop ended the mail on the wire: its entry stays, with no log line.
    // A failure given as earlier is met first, as this mail's own.
    Outcome sendMail(const std::string& to, bool recipient, const WhileOnWire& whileOnWire,
                     const std::optional<std::string>& next = std::nullopt, bool endOnly = false,
                     std::optional<Attempt> earlier = {});
    // Does what the mailing's run says, in order.
    void carryOut(const MailingRun::Commands& commands);
    // The step's events, then a frame of what changed.
    void eventStep(FramePacer& pacer);
    // The held "." goes alone before anything else happens (a pause, the
    // backup copy, the end); after a Stop it never goes.
    void settleHeld(const WhileOnWire& whileOnWire);
    // The time text of the step with `sent` steps before it as it reads if the step ends now.
    std::string stepTime(std::int32_t sent) const;
    std::string stepTime() const { return stepTime(run_.sentCount()); }
    void setAside(const std::string& entry, const std::string& reply);
    // The job ended (complete or stopped): the journal goes unless kept (or a
    // mail is in doubt), the refused are saved.
    void endJob(bool keepJournal = false);
    // Asks about the mail in doubt when its entry is in the list, before a
    // job (which then begins without it when counted as sent) or before a
    // Continue (where it is the first entry).
    void askAboutInDoubt(bool beforeJob);
    // The question when a Send continues a mailing whose message changed; false: no job.
    bool mayContinue(const std::string& digest);
    // The step's message while the mail waits for the server to confirm its end.
    void showAwaitedEnd();
    // The mail let go on behind the last one, ended by a Stop: in doubt, done or not sent.
    void stoppedAhead(const MailRun& run);
    // Serves the window's events until the worker is free (the mails begun
    // behind the last one dropped), ready for a new task: the connection a
    // Stop ended no longer keeps a new one from opening.
    void freeWorker();
    // Runs a task on the worker (once it is free) and serves the window's
    // events until it has ended; its error goes to the caller.
    void onWorker(MailWorker::Task task);
    // Ends the kept session with QUIT, on the worker that holds it.
    void endSession();
    // Waits, when the rate limit asks, before the next mail; false when the
    // job was paused or stopped during the wait.
    bool awaitRateLimit();
    // Waits, when the daily limit asks, before the mail to the entry; false
    // when the job was paused or stopped during the wait.
    bool awaitDailyCap(const std::string& entry);
    // The recipients a provider counts for the mail to the entry.
    long mailRecipients(const std::string& entry) const;
    // A mail to the entry went: the daily limit counts it (not in a simulation).
    void countAgainstDay(const std::string& entry);
    // The waiting of a real job: a nested event loop that a timer, a Pause
    // or a Stop ends, on the clock given.
    void waitServingEvents(const std::function<std::int64_t()>& nowMs, std::int64_t untilMs,
                           const std::function<bool()>& goOn);
    void enableMainWindow(bool enabled);
    // The settings the running job took when it began (each loop takes them
    // afresh); the window's own settings may be edited meanwhile.
    const SettingsView& jobSettings() const { return *copies_.settings; }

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
    std::function<std::int64_t()> wallMs_;
    Wait wallWait_;
    RateLimit rateLimit_;
    DailyCap dailyCap_;
    // The wall-clock time the job waits for the daily limit until, during the wait.
    std::optional<std::int64_t> capUntil_;
    // The time a mailing set for later starts at, until it has started.
    std::optional<std::int64_t> startAt_;
    // The running loop's drawing, which a wait lets go on as usual.
    FramePacer* pacer_ = nullptr;
    JobLock lock_;
    JobJournal journal_;
    std::vector<Refusal> refused_;
    std::vector<Refusal> carried_;
    // The do-not-mail list as the job found it when it began.
    addresses::DoNotMailList doNotMail_;
    // What the mails of the running loop are composed from.
    DocumentCopies copies_;
    MailWait mailWait_;
    // The log gets a line for each connection whose certificate was not
    // verified: a job's with the log kept, never a test mail's. Read on the worker.
    std::atomic<bool> logsConnections_ = false;
    // Declared after what its tasks use, so that it ends first.
    MailWorker worker_;

    // The job's state, its order of steps and its Pause, Stop and quit rules.
    MailingRun run_;
    // The held mail's failure, found while the next mail's envelope went.
    std::optional<Attempt> heldFailure_;
    // On the worker: the mail on the wire reported the held end it carried.
    bool heldReported_ = false;
    // On the worker: the last mail went through, so the one behind it may begin.
    bool lastWentThrough_ = false;
    // The mail begun behind the one on the wire, waiting to be let go on,
    // and once that one is let go on, the mail begun behind it.
    std::shared_ptr<MailRun> ahead_;
    std::shared_ptr<MailRun> afterAhead_;
    // The mail let go on behind the last one when a Stop ended it, until settled.
    std::shared_ptr<MailRun> stoppedAhead_;
    // The mailing the next Send continues.
    struct Continued {
        std::string subject;
        std::string digest;
    };
    std::optional<Continued> continued_;
    // The running job's own, should it leave a mail in doubt.
    Continued mailing_;
    // Mails in doubt counted as sent before the job, for its log.
    std::vector<std::string> countedSent_;
    std::uint64_t awaitedEnd_ = 0;
    std::int64_t loopStart_ = 0;
};

}  // namespace qc::sending
