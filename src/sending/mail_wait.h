#pragma once
// The window's thread while the worker sends a mail, or while the job waits
// for the rate limit or a retry: it serves the window's events, so that the
// windows draw, move and answer and a click on Pause or Stop is handled at
// once, and the calls a task hands to it, until the worker's task has ended
// or the time has come.
#include <QObject>
#include <cstdint>
#include <functional>
#include <vector>

#include "sending/mail_worker.h"

class QEventLoop;

namespace qc::sending {

// What the window does while a mail is on the wire.
struct WhileOnWire {
    // Once a second: the elapsed time advances.
    std::function<void()> everySecond;
    // Once, when the mail has taken longer than a frame of the send job's
    // drawing: the windows draw as usual until the step ends.
    std::function<void()> afterAFrame;
    // When the program quits meanwhile: what ends the task soon (the
    // connection closed), since the window no longer serves events then.
    std::function<void()> whenQuitting = {};
};

class MailWait : public QObject {
    Q_OBJECT
public:
    // Any thread: the task the window waits for has ended, or calls for it.
    void wake();
    // Serves events until the worker's task (or every task) has ended. A wait may begin inside
    // another (a Stop while the window waits for a free worker). When the
    // program quits meanwhile, it no longer serves events and blocks until then.
    void untilEnded(MailWorker& worker, const WhileOnWire& whileOnWire,
                    MailWorker::Ticket ticket = MailWorker::kEvery);
    // Serves events until nowMs reaches untilMs or goOn turns false (looked
    // at after each wake-up), with everySecond once a second meanwhile.
    // False when the program quits meanwhile: the wait ends at once.
    bool untilTime(const std::function<std::int64_t()>& nowMs, std::int64_t untilMs,
                   const std::function<bool()>& goOn, const std::function<void()>& everySecond);
    // On the window's thread: every wait looks again at once whether it is over.
    void recheck() { wakeUp(); }

private slots:
    // Each wait looks again whether its task has ended.
    void wakeUp();

private:
    std::vector<QEventLoop*> loops_;
};

}  // namespace qc::sending
