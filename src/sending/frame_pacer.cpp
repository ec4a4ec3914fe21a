#include "sending/frame_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>

namespace qc::sending {

// Keeps back the layout requests of the held windows' widgets while it is
// installed, and hands them over when it is released. A label whose text
// changes after every mail asks its window for a new layout each time, which
// costs more than the rest of the step; nobody sees the layout before the
// next frame.
class FramePacer::LayoutHold : public QObject {
public:
    explicit LayoutHold(const std::vector<QPointer<QWidget>>& windows) : windows_(windows) {}

    void install() { QCoreApplication::instance()->installEventFilter(this); }

    // Done synchronously, so that a frame drawn right after shows the new layout.
    void release() {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
        const auto asked = std::move(asked_);
        asked_.clear();
        for (const auto& widget : asked) {
            if (!widget) continue;
            QEvent request(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(widget, &request);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::LayoutRequest || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        const QWidget* window = widget->window();
        if (std::none_of(windows_.begin(), windows_.end(), [&](const auto& w) { return w == window; }))
            return false;
        if (std::none_of(asked_.begin(), asked_.end(), [&](const auto& w) { return w == widget; }))
            asked_.emplace_back(widget);
        return true;
    }

private:
    const std::vector<QPointer<QWidget>>& windows_;
    std::vector<QPointer<QWidget>> asked_;
};

FramePacer::FramePacer(std::initializer_list<QWidget*> windows) {
    for (QWidget* w : windows)
        if (w) windows_.emplace_back(w);
    layouts_ = std::make_unique<LayoutHold>(windows_);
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
    if (held)
        layouts_->install();
    else
        layouts_->release();
    for (const auto& w : windows_)
        if (w) w->setUpdatesEnabled(!held);
}

}  // namespace qc::sending
