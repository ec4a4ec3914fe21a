#include "config/hint_switch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace qc::config {

HintSwitch::HintSwitch(QWidget* window, QSet<QString> alwaysShown, QObject* parent)
    : QObject(parent), window_(window), alwaysShown_(std::move(alwaysShown)) {
    // Tooltip requests go to the control under the mouse, so the switch
    // watches them where they all pass: at the application.
    if (window_ && QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

bool HintSwitch::showsHint(const QWidget* control) const {
    if (shown_ || !window_ || !control) return true;
    if (control != window_ && !window_->isAncestorOf(control)) return true;  // another window's own hints
    return alwaysShown_.contains(control->objectName());
}

bool HintSwitch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
    return !showsHint(static_cast<QWidget*>(watched));
}

}  // namespace qc::config
