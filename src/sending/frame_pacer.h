#pragma once
// Draws the windows of a running send job at most 25 times a second, which a
// person sees as steady progress; at a thousand mails a second, drawing every
// step would take longer than the sending. Between two frames the windows
// hold their drawing and their layout (texts still change, events are still
// served; a window that asks for a new layout gets it at the next frame,
// before it is drawn); when the pacer goes away, also by an error, both are
// back on.
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <initializer_list>
#include <memory>
#include <vector>

namespace qc::sending {

class FramePacer {
public:
    static constexpr qint64 kFrameMs = 40;

    explicit FramePacer(std::initializer_list<QWidget*> windows);
    ~FramePacer();
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    // At a step's event time: true when this step draws a frame; the windows
    // then take updates again, and the layouts they asked for are done first.
    bool frameDue();
    // After the step's events ran: a drawn frame starts the next wait.
    void stepDone();

private:
    class LayoutHold;

    void hold(bool held);

    std::vector<QPointer<QWidget>> windows_;
    std::unique_ptr<LayoutHold> layouts_;
    QElapsedTimer sinceFrame_;
    bool held_ = false;
    bool drawing_ = false;
};

}  // namespace qc::sending
