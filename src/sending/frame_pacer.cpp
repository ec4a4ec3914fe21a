#include "sending/frame_pacer.h"

namespace qc::sending {

FramePacer::FramePacer(std::initializer_list<QWidget*> windows) {
    for (QWidget* w : windows)
        if (w) windows_.emplace_back(w);
}

FramePacer::~FramePacer() { hold(false); }

bool FramePacer::frameDue() {
    drawing_ = !sinceFrame_.isValid() || sinceFrame_.hasExpired(kFrameMs);
    if (drawing_) hold(false);
    return drawing_;
}

void FramePacer::stepDone() {
    if (!drawing_) return;
    sinceFrame_.start();
    hold(true);
}

void FramePacer::hold(bool held) {
    if (held == held_) return;
    held_ = held;
    for (const auto& w : windows_)
        if (w) w->setUpdatesEnabled(!held);
}

}  // namespace qc::sending
