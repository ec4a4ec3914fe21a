/*
 * Shows a one-column list whose rows all have the same height, so that positions come from
 * arithmetic instead of a stored place for each row. The vertical scroll bar counts rows and the
 * horizontal one pixels; the offsets turn both into pixels for painting, hit testing and
 * selection. Changes to the layout are gathered into one posted event, which sets the scroll
 * ranges from the row count and the rows on screen. Several overrides call QAbstractItemView
 * directly, to pass by the row layout of QListView.
 */
#include "addresses/uniform_list_view.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QCursor>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace qc::addresses {
namespace {

// Rounds towards minus infinity, so a point above the first row is row -1.
int floorDiv(int a, int b) {
    // Plain division rounds towards zero and would put a point just above the list in row 0. With
    // b = 16, -1 and -16 give -1, and -17 gives -2.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

void tellAccessibility(QWidget* view, QAccessible::Event kind, const QModelIndex& index) {
    if (!QAccessible::isActive() || !index.isValid()) return;
    QAccessibleEvent event(view, kind);
    event.setChild(index.row());
    QAccessible::updateAccessibility(&event);
}

}  // namespace

UniformListView::UniformListView(QWidget* parent) : QListView(parent) {
    setUniformItemSizes(true);
    // The vertical scroll bar counts rows.
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
}

// Gives 0 without a model, which keeps the row loops and the bounds checks from reaching rowIndex,
// where a model is required.
int UniformListView::rows() const {
    return model() ? model()->rowCount(rootIndex()) : 0;
}

QModelIndex UniformListView::rowIndex(int row) const {
    return model()->index(row, modelColumn(), rootIndex());
}

// The first row is measured once and stands for all. An empty list answers with the font height
// but does not store it, so the first real row is still measured later. The result is at least 1,
// because other methods divide by it.
int UniformListView::rowHeight() const {
    if (rowHeight_ > 0) return rowHeight_;
    if (rows() == 0) return std::max(1, fontMetrics().height());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex first = rowIndex(0);
    rowHeight_ = std::max(1, itemDelegateForIndex(first)->sizeHint(option, first).height());
    return rowHeight_;
}

// Whole rows only: a viewport of 100 pixels with rows of 16 holds 6. At least 1, so paging moves
// even in a very low window.
int UniformListView::pageRows() const {
    return std::max(1, viewport()->height() / rowHeight());
}

int UniformListView::firstShownRow() const {
    return verticalScrollBar()->value();
}

// Includes a row cut off at the bottom edge, and may lie past the end of the list, so callers
// limit it to the last row.
int UniformListView::lastShownRow() const {
    return firstShownRow() + viewport()->height() / rowHeight();
}

// In viewport coordinates: with rows of 16 pixels and row 10 at the top, row 12 starts at 192 -
// 160 = 32. The width covers the viewport even when the texts are shorter, so the whole line
// belongs to the row.
QRect UniformListView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex()) return {};
    const int height = rowHeight();
    return {-horizontalOffset(), index.row() * height - verticalOffset(),
            std::max(viewport()->width(), contentWidth_), height};
}

QModelIndex UniformListView::indexAt(const QPoint& point) const {
    const int row = floorDiv(point.y() + verticalOffset(), rowHeight());
    if (row < 0 || row >= rows()) return {};
    return rowIndex(row);
}

void UniformListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.model() != model()) return;
    // The range must know every row, also of a view not yet laid out.
    layOutScrollBars();
    const int row = index.row(), page = pageRows(), top = firstShownRow();
    int value = top;
    // With 6 rows to a page and row 10 at the top, EnsureVisible moves to 11 for row 16 and stays
    // for row 15. Values outside the range are cut off by the scroll bar.
    switch (hint) {
        case PositionAtTop: value = row; break;
        case PositionAtBottom: value = row - page + 1; break;
        case PositionAtCenter: value = row - (page - 1) / 2; break;
        case EnsureVisible:
            if (row < top)
                value = row;
            else if (row >= top + page)
                value = row - page + 1;
            break;
    }
    verticalScrollBar()->setValue(value);
}

void UniformListView::doItemsLayout() {
    // Qt's list would place every row here; these rows need no placing.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): past QListView's row layout on purpose
    QAbstractItemView::doItemsLayout();
}

// Measuring is put off to a posted event, so many calls in a row cost one layout. The flag stays
// set until layOutScrollBars runs.
void UniformListView::updateGeometries() {
    if (geometryPending_) return;
    geometryPending_ = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void UniformListView::layOutScrollBars() {
    // Cleared first, because setting the range below can move the scroll position and ask for
    // another layout. A posted event that finds the flag cleared does nothing here.
    geometryPending_ = false;
    const int page = pageRows();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setSingleStep(1);
    vertical->setPageStep(page);
    // 100 rows with 6 to a page scroll from 0 to 94. This comes before the width is measured,
    // since a shorter range can change which rows are shown.
    vertical->setRange(0, std::max(0, rows() - page));

    int widest = 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Only the rows on screen are measured, so the cost does not grow with the list.
    const int last = std::min(lastShownRow(), rows() - 1);
    for (int row = firstShownRow(); row <= last; ++row) {
        const QModelIndex index = rowIndex(row);
        widest = std::max(widest, itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    contentWidth_ = widest;
    const int width = viewport()->width();
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
    horizontal->setPageStep(width);
    horizontal->setRange(0, std::max(0, widest - width));
    // Qt's own part: editors and the size policy (not the list's row layout).
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): past QListView's row layout on purpose
    QAbstractItemView::updateGeometries();
}

bool UniformListView::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::LayoutRequest:
            if (geometryPending_) layOutScrollBars();
            break;
        case QEvent::FontChange:
        case QEvent::StyleChange:
            // The stored height belongs to the old font or style; 0 makes rowHeight measure again.
            rowHeight_ = 0;
            updateGeometries();
            break;
        default: break;
    }
    return QListView::event(event);
}

void UniformListView::scrollContentsBy(int dx, int dy) {
    // dy is a number of rows, because the vertical bar counts rows, while dx is already in pixels.
    viewport()->scroll(dx, dy * rowHeight());
    // Other rows are shown: the widest of them sets the horizontal range.
    if (dy != 0) updateGeometries();
}

int UniformListView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int UniformListView::verticalOffset() const {
    return verticalScrollBar()->value() * rowHeight();
}

// Returns the target without selecting or scrolling. Without a current row, any key leads to row
// 0. Steps past an end stop there: with 10 rows and 6 to a page, page down from row 5 gives 11,
// cut to 9.
QModelIndex UniformListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int count = rows();
    if (count == 0) return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return rowIndex(0);
    int row = current.row();
    switch (action) {
        case MoveUp:
        case MovePrevious: --row; break;
        case MoveDown:
        case MoveNext: ++row; break;
        case MovePageUp: row -= pageRows(); break;
        case MovePageDown: row += pageRows(); break;
        case MoveHome: row = 0; break;
        case MoveEnd: row = count - 1; break;
        case MoveLeft:
        case MoveRight: break;  // one column
    }
    return rowIndex(std::clamp(row, 0, count - 1));
}

// Only the vertical extent of the rectangle matters, as every row spans the full width.
void UniformListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (!selectionModel()) return;
    const QRect area = rect.normalized();
    const int height = rowHeight();
    const int top = std::max(0, floorDiv(area.top() + verticalOffset(), height));
    const int bottom = std::min(rows() - 1, floorDiv(area.bottom() + verticalOffset(), height));
    QItemSelection selection;
    if (top <= bottom) selection.select(rowIndex(top), rowIndex(bottom));
    // An empty selection is passed on too: a command that clears must still take effect when the
    // rectangle touches no row.
    selectionModel()->select(selection, command);
}

QRegion UniformListView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    // Ranges are cut to the rows on screen, so selecting a whole long list still yields one small
    // rectangle per range.
    const int first = firstShownRow(), last = std::min(lastShownRow(), rows() - 1);
    for (const QItemSelectionRange& range : selection) {
        if (range.parent() != rootIndex()) continue;
        const int top = std::max(range.top(), first), bottom = std::min(range.bottom(), last);
        if (top <= bottom) region += visualRect(rowIndex(top)).united(visualRect(rowIndex(bottom)));
    }
    return region;
}

void UniformListView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Each row starts again from this state, so that the selected flag of one row does not carry
    // over to the next.
    const QStyle::State state = option.state;
    const bool enabled = state & QStyle::State_Enabled;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QModelIndex hover =
        viewport()->underMouse() ? indexAt(viewport()->mapFromGlobal(QCursor::pos())) : QModelIndex();
    const int height = rowHeight();
    // Only rows touching the area to be repainted are drawn.
    const int top = std::max(0, floorDiv(event->rect().top() + verticalOffset(), height));
    const int bottom = std::min(rows() - 1, floorDiv(event->rect().bottom() + verticalOffset(), height));
    for (int row = top; row <= bottom; ++row) {
        const QModelIndex index = rowIndex(row);
        option.rect = visualRect(index);
        option.state = state;
        if (selectionModel() && selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
        // In a disabled view the rows keep its disabled state, whatever their own flags say.
        if (enabled) {
            const bool itemEnabled = model()->flags(index) & Qt::ItemIsEnabled;
            option.state.setFlag(QStyle::State_Enabled, itemEnabled);
            option.palette.setCurrentColorGroup(itemEnabled ? QPalette::Normal : QPalette::Disabled);
        }
        option.state.setFlag(QStyle::State_HasFocus, focus && index == current);
        option.state.setFlag(QStyle::State_MouseOver, index == hover);
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void UniformListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (hasFocus()) tellAccessibility(this, QAccessible::Focus, current);
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): past QListView's row layout on purpose
    QAbstractItemView::currentChanged(current, previous);
}

void UniformListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    // One event for the first changed range is sent, not one per row, which keeps selecting a long
    // list cheap.
    if (!selected.isEmpty()) tellAccessibility(this, QAccessible::SelectionAdd, selected.first().topLeft());
    if (!deselected.isEmpty())
        tellAccessibility(this, QAccessible::SelectionRemove, deselected.first().topLeft());
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): past QListView's row layout on purpose
    QAbstractItemView::selectionChanged(selected, deselected);
}

}  // namespace qc::addresses
