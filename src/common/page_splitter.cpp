/*
 * Holds the first part of a splitter at a fixed size in pixels. The share comes from keepShare,
 * setShare or a drag, and applyShare turns it into sizes at each resize.
 */
#include "common/page_splitter.h"

#include <QResizeEvent>

namespace qc {

PageSplitter::PageSplitter(Qt::Orientation orientation, const char* name, QWidget* parent)
    : QSplitter(orientation, parent) {
    setObjectName(name);
    setHandleWidth(4);
    setOpaqueResize(true);
    setChildrenCollapsible(false);
    connect(this, &QSplitter::splitterMoved, this, [this] {
        const QWidget* first = widget(0);
        // A drag before a share was given sets none and emits nothing.
        if (!first || !share_) return;
        share_ = static_cast<float>(this->orientation() == Qt::Vertical ? first->height() : first->width());
        emit shareMoved(*share_);
    });
}

void PageSplitter::setShare(float share) {
    share_ = share;
    applyShare(size());
}

void PageSplitter::resizeEvent(QResizeEvent* event) {
    // The share first, then the splitter lays its parts out at the new size.
    applyShare(event->size());
    QSplitter::resizeEvent(event);
}

void PageSplitter::applyShare(QSize size) {
    if (!share_ || count() < 2) return;
    const bool vertical = orientation() == Qt::Vertical;
    const int first = static_cast<int>(*share_);
    const int total = (vertical ? size.height() : size.width()) - handleWidth();
    // With a share of 150.7, a height of 404 and a handle of 4, the parts ask for 150 and 250.
    // share_ itself is not reduced in a small window, so the size returns when the window grows.
    setSizes({first, qMax(0, total - first)});
}

}  // namespace qc
