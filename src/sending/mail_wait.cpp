#include "sending/mail_wait.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>

#include "sending/frame_pacer.h"

namespace qc::sending {

void MailWait::wake() {
    // Queued by name, so that nothing of the caller's thread travels with the call.
    QMetaObject::invokeMethod(this, "wakeUp", Qt::QueuedConnection);
}

void MailWait::wakeUp() {
    for (QEventLoop* loop : loops_) loop->quit();
}

void MailWait::untilEnded(MailWorker& worker, const WhileOnWire& whileOnWire, MailWorker::Ticket ticket) {
    if (worker.ended(ticket)) return;
    QEventLoop loop;
    loops_.push_back(&loop);
    QTimer second;
    second.setInterval(1000);
    QObject::connect(&second, &QTimer::timeout, &loop, [&] {
        if (whileOnWire.everySecond) whileOnWire.everySecond();
    });
    QTimer frame;
    frame.setSingleShot(true);
    frame.setInterval(static_cast<int>(FramePacer::kFrameMs));
    QObject::connect(&frame, &QTimer::timeout, &loop, [&] {
        if (whileOnWire.afterAFrame) whileOnWire.afterAFrame();
    });
    second.start();
    frame.start();
    // A wake-up left over from an earlier task may end a round early.
    while (!worker.ended(ticket)) {
        if (worker.serveWindowCall()) continue;
        if (loop.exec() < 0) {
            if (whileOnWire.whenQuitting) whileOnWire.whenQuitting();
            break;
        }
    }
    loops_.erase(std::find(loops_.begin(), loops_.end(), &loop));
    worker.waitUntilEnded(ticket);
}

bool MailWait::untilTime(const std::function<std::int64_t()>& nowMs, std::int64_t untilMs,
                         const std::function<bool()>& goOn, const std::function<void()>& everySecond) {
    QEventLoop loop;
    loops_.push_back(&loop);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer second;
    second.setInterval(1000);
    // The time is looked at every second too: a wall clock may jump ahead
    // (a machine that slept) while the timer still runs.
    QObject::connect(&second, &QTimer::timeout, &loop, [&] {
        if (everySecond) everySecond();
        if (nowMs() >= untilMs) loop.quit();
    });
    second.start();
    bool quitting = false;
    while (goOn()) {
        const std::int64_t left = untilMs - nowMs();
        if (left <= 0) break;
        timer.start(static_cast<int>(std::min<std::int64_t>(left, 60000)));
        // A loop of a program that quits returns at once, and would again.
        if (loop.exec() < 0) {
            quitting = true;
            break;
        }
    }
    loops_.erase(std::find(loops_.begin(), loops_.end(), &loop));
    return !quitting;
}

}  // namespace qc::sending
