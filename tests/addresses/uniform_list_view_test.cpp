// The list view with rows of one height: where the rows stand, how a person
// selects and scrolls in it, and that a change at the top of a long list costs
// no more than the rows on screen.
#include "addresses/uniform_list_view.h"

#include <gtest/gtest.h>

#include <QAbstractListModel>
#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <vector>

namespace qc::addresses {
namespace {

// Rows "row 0", "row 1", ...; counts every index the view asks for.
class CountingModel : public QAbstractListModel {
public:
    // Callers may ask for at most rows removals; removeFirst() does not check that a row is left.
    explicit CountingModel(int rows) : rows_(rows) {}
    // The list is flat: rows exist only under the invalid root index, and a row itself reports no
    // children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        // Views reach rows through this const method, so the counter is mutable. The tests' own
        // row() calls pass here too and are counted with the rest.
        ++asked;
        return QAbstractListModel::index(row, column, parent);
    }
    // A row keeps the number it started with: after ten removals row 0 gives 0 + 10, "row 10".
    // Roles other than the display text stay empty.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) return {};
        return QString("row %1").arg(index.row() + removed_);
    }
    void removeFirst() {
        // The count may change only between the begin and end calls, because a view hears of the
        // removal before it happens and again after it, and reads the row count to match.
        beginRemoveRows({}, 0, 0);
        --rows_;
        ++removed_;
        endRemoveRows();
    }
    mutable long asked = 0;

private:
    int rows_;
    int removed_ = 0;
};

class UniformListViewTest : public ::testing::Test {
protected:
    // The events are processed last so that the size and the scroll range are settled before a
    // test reads any geometry.
    void show(int rows) {
        model = std::make_unique<CountingModel>(rows);
        view.setModel(model.get());
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.resize(200, 160);
        view.show();
        QApplication::processEvents();
    }
    QModelIndex row(int r) const { return model->index(r, 0); }
    // Two pixels inside the corner of the viewport lies in whichever row is drawn at the top, so
    // this tells how far the list is scrolled.
    int topRow() const { return view.indexAt(QPoint(2, 2)).row(); }
    // The selection model promises no order for its indexes, so the rows are sorted before they
    // are compared.
    std::vector<int> selectedRows() const {
        std::vector<int> rows;
        for (const QModelIndex& i : view.selectionModel()->selectedIndexes()) rows.push_back(i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    void click(int r, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, view.visualRect(row(r)).center());
    }

    // Declared before the view so that it is destroyed after it; the view holds a plain pointer to
    // the model.
    std::unique_ptr<CountingModel> model;
    UniformListView view;
};

TEST_F(UniformListViewTest, RowsStackAtOneHeightAndScrollARowAtATime) {
    show(1000);
    const int height = view.visualRect(row(0)).height();
    ASSERT_GT(height, 0);
    // Counts whole rows only. A viewport of 156 pixels with rows of 17 would give 9, and the last
    // possible top row would then be 1000 - 9 = 991.
    const int page = view.viewport()->height() / height;
    for (int r : {0, 1, 7}) {
        EXPECT_EQ(view.visualRect(row(r)).top(), r * height);
        EXPECT_EQ(view.indexAt(view.visualRect(row(r)).center()), row(r));
    }
    EXPECT_FALSE(view.indexAt(QPoint(2, -1)).isValid());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 1000 - page);

    view.scrollTo(row(500), QAbstractItemView::PositionAtTop);
    EXPECT_EQ(topRow(), 500);
    EXPECT_EQ(view.visualRect(row(500)).top(), 0);
    view.scrollTo(row(999), QAbstractItemView::PositionAtTop);
    EXPECT_EQ(topRow(), 1000 - page) << "as far as the list can scroll";
    view.scrollTo(row(3));
    EXPECT_EQ(topRow(), 3) << "a row above the view comes in at the top";
    // The top row is 3 here, so rows 3 to 2 + page are in full view and row 3 + page is the first
    // one below. Bringing it in moves the list by a single row.
    view.scrollTo(row(3 + page));
    EXPECT_EQ(topRow(), 4) << "a row below it comes in at the bottom";
}

TEST_F(UniformListViewTest, ClicksAndKeysSelectAsInAnyExtendedList) {
    show(100);
    view.setFocus();
    click(2);
    // Row 2 stays the anchor of the range, so Shift takes in 2 to 5; the Control click after it
    // takes only row 3 out again.
    click(5, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(), (std::vector<int>{2, 3, 4, 5}));
    click(3, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(), (std::vector<int>{2, 4, 5}));

    // A plain click drops the old selection. Down then moves it to row 11, and Shift with Down
    // stretches it from there to 12.
    click(10);
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(), (std::vector<int>{11, 12}));
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.currentIndex(), row(99));
    EXPECT_TRUE(view.viewport()->rect().contains(view.visualRect(row(99))));
    QTest::keyClick(&view, Qt::Key_Home);
    QTest::keyClick(&view, Qt::Key_PageDown);
    // How far a page goes depends on the row height, so only a move of more than one row is asked
    // for.
    EXPECT_GT(view.currentIndex().row(), 1);
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectedRows().size(), 100u);
}

TEST_F(UniformListViewTest, RemovingTheFirstOfManyRowsAsksOnlyForTheRowsOnScreen) {
    show(32000);
    // Set to zero after the view has been shown, so that the first layout is not counted.
    model->asked = 0;
    for (int i = 0; i < 10; ++i) {
        model->removeFirst();
        // Events run after each removal, so the view cannot merge the ten changes into one update.
        QApplication::processEvents();
    }
    view.repaint();
    QApplication::processEvents();
    // This leaves about 200 requests for each removal, while a single pass over the list would
    // already take more than 31000.
    EXPECT_LT(model->asked, 2000) << "Qt's own list asks for every row after each change";
    EXPECT_EQ(view.verticalScrollBar()->maximum(),
              31990 - view.viewport()->height() / view.visualRect(row(0)).height());
    EXPECT_EQ(view.indexAt(QPoint(2, 2)).data().toString(), "row 10");
}

TEST_F(UniformListViewTest, AssistiveTechnologySeesAListWhoseRowsStandWhereTheyAreDrawn) {
    show(50);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    const QRect third = view.visualRect(row(2));
    // childAt() takes screen coordinates and visualRect() gives those of the viewport, hence the
    // mapping.
    QAccessibleInterface* cell = list->childAt(view.viewport()->mapToGlobal(third.center()).x(),
                                               view.viewport()->mapToGlobal(third.center()).y());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), "row 2");
}

}  // namespace
}  // namespace qc::addresses
