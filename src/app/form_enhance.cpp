/*
 * Keeps a window within outer size limits by attaching itself as a child and event filter. The
 * limits are stored as given and converted anew by apply, because the frame size they depend on
 * changes when the window is shown or its state changes.
 */
#include "app/form_enhance.h"

#include <QEvent>
#include <QWidget>
#include <sstream>

namespace qc::app {

TFormEnhance::TFormEnhance(QWidget* owner) : QObject(nullptr), owner_(owner) {
    if (!owner || !owner->isWindow()) throw EFormEnhanceError("Control parent must be a form!");
    // Runs before setParent, so the search cannot find this object itself, and a throw leaves the
    // owner untouched.
    if (owner->findChild<TFormEnhance*>(QString(), Qt::FindDirectChildrenOnly))
        throw EFormEnhanceError("The form already contains a TFormEnhance component!");
    setParent(owner);
    owner->installEventFilter(this);
}

TFormEnhance::~TFormEnhance() {
    if (owner_) owner_->removeEventFilter(this);
}

void TFormEnhance::setMinMaxSize(const std::string& text) {
    std::istringstream in(text);
    // Values missing from the text stay 0, which means no limit.
    int maxW = 0, maxH = 0, minW = 0, minH = 0;
    in >> maxW >> maxH >> minW >> minH;
    MaxSize = QSize(maxW, maxH);
    MinSize = QSize(minW, minH);
    apply();
}

void TFormEnhance::apply() {
    // Qt bounds the client area; the limits are outer sizes, so take off the
    // frame the window manager adds (none before the window is shown).
    const QSize frame = owner_->frameGeometry().size() - owner_->geometry().size();
    // With a frame 8 wide, an outer 460 becomes a client 452. A limit smaller than the frame ends
    // at 0, not below.
    auto client = [&](int outer, int extra) { return outer > 0 ? qMax(0, outer - extra) : 0; };
    owner_->setMinimumSize(client(MinSize.width(), frame.width()), client(MinSize.height(), frame.height()));
    owner_->setMaximumSize(MaxSize.width() > 0 ? client(MaxSize.width(), frame.width()) : QWIDGETSIZE_MAX,
                           MaxSize.height() > 0 ? client(MaxSize.height(), frame.height()) : QWIDGETSIZE_MAX);
}

bool TFormEnhance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_ && (event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange))
        apply();
    return QObject::eventFilter(watched, event);
}

}  // namespace qc::app
