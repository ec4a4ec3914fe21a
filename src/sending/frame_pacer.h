#pragma once
// Draws the windows of a running send job at most 25 times a second, which a
// person sees as steady progress; at a thousand mails a second, drawing every
// step would take longer than the sending. Between two frames the windows
// hold their drawing and their layout: texts still change and events are
// still served, while Qt keeps account of what changed. A frame lays out
// what asked for it and then draws, in both windows, just what changed since
// the last frame; when the pacer goes away, also by an error, the same
// happens once more and nothing is held.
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

    // At a step's event time: true when this step draws a frame, which it
    // then has done; until stepDone the windows lay out and draw as usual.
    bool frameDue();
    // After the step's events ran: a drawn frame starts the next wait.
    void stepDone();
    // Draws what is held and lets the windows draw as usual until stepDone,
    // as while a job waits.
    void drawNow();

private:
    class Hold;

    void hold(bool held);

    std::vector<QPointer<QWidget>> windows_;
    std::unique_ptr<Hold> hold_;
    QElapsedTimer sinceFrame_;
    bool held_ = false;
    bool drawing_ = false;
};

}  // namespace qc::sending
