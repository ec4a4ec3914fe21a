#pragma once
// A list view whose rows all have one height, laid out by arithmetic: row r
// stands at r times the row height, so adding or removing a row, scrolling and
// drawing cost the same whether the list holds ten entries or 32677. Qt's own
// list view lays every row out again after each change, which made a send job
// with the Recipients page in front slower with every entry the list held.
// It stays a QListView for the program and for assistive technology (the list
// role, its rows and their rectangles); only the geometry is its own.
#include <QListView>

namespace qc::addresses {

class UniformListView : public QListView {
    Q_OBJECT
public:
    explicit UniformListView(QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // Nothing to lay out: only the scroll bars follow, when the window next
    // lays itself out.
    void doItemsLayout() override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Marks the scroll bars for a refresh at the next layout request, which
    // a running send job holds until it draws a frame.
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    // Tell assistive technology the focused and the selected row, as Qt's list does.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    int rows() const;
    int rowHeight() const;
    // Rows that fit the viewport wholly, at least one.
    int pageRows() const;
    // The first and last row (both may be past the end) that the viewport shows.
    int firstShownRow() const;
    int lastShownRow() const;
    QModelIndex rowIndex(int row) const;
    // The scroll bars' ranges for the rows and the widest row shown.
    void layOutScrollBars();

    mutable int rowHeight_ = 0;  // 0: to be measured on the first row
    int contentWidth_ = 0;
    bool geometryPending_ = false;
};

}  // namespace qc::addresses
