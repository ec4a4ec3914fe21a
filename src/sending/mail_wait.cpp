#include "sending/mail_wait.h"

#include <QMetaObject>
#include <QTimer>

#include "sending/frame_pacer.h"

namespace qc::sending {

void MailWait::wake() {
    // Queued by name, so that nothing of the caller's thread travels with the call.
    QMetaObject::invokeMethod(&loop_, "quit", Qt::QueuedConnection);
}

void MailWait::untilEnded(MailWorker& worker, const WhileOnWire& whileOnWire) {
    if (worker.ended()) return;
    QTimer second;
    second.setInterval(1000);
    QObject::connect(&second, &QTimer::timeout, &loop_, [&] {
        if (whileOnWire.everySecond) whileOnWire.everySecond();
    });
    QTimer frame;
    frame.setSingleShot(true);
    frame.setInterval(static_cast<int>(FramePacer::kFrameMs));
    QObject::connect(&frame, &QTimer::timeout, &loop_, [&] {
        if (whileOnWire.afterAFrame) whileOnWire.afterAFrame();
    });
    second.start();
    frame.start();
    // A wake-up left over from an earlier task may end a round early.
    while (!worker.ended()) {
        if (worker.serveWindowCall()) continue;
        if (loop_.exec() < 0) break;
    }
    worker.waitUntilEnded();
}

}  // namespace qc::sending
