#pragma once
// The window's thread while the worker sends a mail: it serves the window's
// events, so that the windows draw, move and answer and a click on Pause or
// Stop is handled at once, and the calls the task hands to it, until the
// worker's task has ended.
#include <QObject>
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

private slots:
    // Each wait looks again whether its task has ended.
    void wakeUp();

private:
    std::vector<QEventLoop*> loops_;
};

}  // namespace qc::sending
