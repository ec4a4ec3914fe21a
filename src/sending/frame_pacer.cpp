#include "sending/frame_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <utility>

namespace qc::sending {

namespace {

using Widgets = std::vector<QPointer<QWidget>>;

bool contains(const Widgets& widgets, const QWidget* widget) {
    return std::any_of(widgets.begin(), widgets.end(), [&](const auto& w) { return w == widget; });
}

void addOnce(Widgets& widgets, QWidget* widget) {
    if (!contains(widgets, widget)) widgets.emplace_back(widget);
}

// Sends each widget that is still there the event now.
void deliver(const Widgets& widgets, QEvent::Type type) {
    for (const auto& widget : widgets) {
        if (!widget) continue;
        QEvent event(type);
        QCoreApplication::sendEvent(widget, &event);
    }
}

}  // namespace

// While installed, keeps back the layout requests of the held windows'
// widgets and the windows' requests to draw what changed; release() hands them
// over. A status text that changes after every mail asks for a new layout and
// a drawing each time, which costs more than the rest of the step; nobody sees
// either before the next frame.
class FramePacer::Hold : public QObject {
public:
    explicit Hold(const Widgets& windows) : windows_(windows) {}

    void install() { QCoreApplication::instance()->installEventFilter(this); }

    // Synchronously: the layouts first, so that the drawing shows them.
    void release() {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
        deliver(std::exchange(layouts_, {}), QEvent::LayoutRequest);
        deliver(std::exchange(drawings_, {}), QEvent::UpdateRequest);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::LayoutRequest && type != QEvent::UpdateRequest) || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!contains(windows_, widget->window())) return false;
        // A window's request to draw comes to the window itself.
        addOnce(type == QEvent::LayoutRequest ? layouts_ : drawings_, widget);
        return true;
    }

private:
    const Widgets& windows_;
    Widgets layouts_;
    Widgets drawings_;
};

FramePacer::FramePacer(std::initializer_list<QWidget*> windows) {
    for (QWidget* w : windows)
        if (w) windows_.emplace_back(w);
    hold_ = std::make_unique<Hold>(windows_);
}

FramePacer::~FramePacer() {
    hold(false);
}

bool FramePacer::frameDue() {
    drawing_ = !sinceFrame_.isValid() || sinceFrame_.hasExpired(kFrameMs);
    if (drawing_) {
        hold(false);
        // The first frame, with nothing held yet, draws the windows whole.
        if (!sinceFrame_.isValid())
            for (const auto& w : windows_)
                if (w) w->repaint();
    }
    return drawing_;
}

void FramePacer::stepDone() {
    if (!drawing_) return;
    sinceFrame_.start();
    hold(true);
}

void FramePacer::drawNow() {
    drawing_ = true;
    hold(false);
}

void FramePacer::hold(bool held) {
    if (held == held_) return;
    held_ = held;
    if (held)
        hold_->install();
    else
        hold_->release();
}

}  // namespace qc::sending
