/*
 * Keeps the selection attached to entries while their rows move. A bulk change takes the selection
 * as a mask of one flag a row, lets the model replace its rows in one reset, which drops the
 * selection, and then selects the mapped rows again. Single insertions and removals go straight to
 * the model, whose row signals let Qt shift the selection. A mask indexes the list as it stood
 * when taken, so it must be mapped before use after a change.
 */
#include "addresses/entry_list_view.h"

#include <QKeyEvent>

#include "common/sorted_text.h"

namespace qc::addresses {

// The model is both a member and a QObject child of the view; as a member it is destroyed first
// and leaves the child list before QObject deletes the children.
EntryListView::EntryListView(QWidget* parent) : UniformListView(parent), model_(this) {
    setModel(&model_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

std::vector<char> EntryListView::selectionMask() const {
    std::vector<char> mask(static_cast<std::size_t>(count()), 0);
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row) mask[static_cast<std::size_t>(row)] = 1;
    return mask;
}

std::vector<std::size_t> EntryListView::selectedRows() const {
    const std::vector<char> mask = selectionMask();
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < mask.size(); ++row)
        if (mask[row]) rows.push_back(row);
    return rows;
}

// Joins neighbouring marked rows into one range, so a long block costs one range: the mask
// 0,1,1,0,1 gives the ranges 1 to 2 and 4 to 4.
void EntryListView::selectMask(const std::vector<char>& mask) {
    QItemSelection selection;
    const int n = static_cast<int>(mask.size());
    for (int row = 0; row < n;) {
        if (!mask[static_cast<std::size_t>(row)]) {
            ++row;
            continue;
        }
        const int top = row;
        while (row < n && mask[static_cast<std::size_t>(row)]) ++row;
        selection.append(QItemSelectionRange(model_.index(top), model_.index(row - 1)));
    }
    // Select adds to what is already selected, so a caller that wants rows dropped has to clear
    // the selection first.
    if (!selection.isEmpty()) selectionModel()->select(selection, QItemSelectionModel::Select);
}

void EntryListView::setRowsSelected(const std::vector<std::size_t>& rows, bool selected) {
    if (rows.empty()) return;
    std::vector<char> mask(static_cast<std::size_t>(count()), 0);
    for (std::size_t row : rows) mask[row] = 1;
    if (selected) {
        selectMask(mask);
        return;
    }
    // The mask must be read before clearSelection empties its source.
    std::vector<char> keep = selectionMask();
    for (std::size_t row : rows) keep[row] = 0;
    selectionModel()->clearSelection();
    selectMask(keep);
}

// The caller passes the selection taken before the change, as the reset loses it. An old row that
// is still marked needs a valid target in newRow; if row 3 moves to 5, flag 3 sets flag 5 of the
// new mask.
void EntryListView::changeKeeping(const std::function<void(Entries&, std::vector<std::size_t>&)>& change,
                                  std::vector<char> selected) {
    std::vector<std::size_t> newRow;
    model_.changeEntries([&](Entries& entries) { change(entries, newRow); });
    std::vector<char> mask(static_cast<std::size_t>(count()), 0);
    for (std::size_t row = 0; row < selected.size() && row < newRow.size(); ++row)
        if (selected[row]) mask[newRow[row]] = 1;
    selectMask(mask);
}

void EntryListView::setEntries(Entries entries) {
    sortNoCase(entries);
    model_.resetEntries(std::move(entries));
}

void EntryListView::addEntries(Entries additions) {
    if (additions.empty()) return;
    changeKeeping(
        [&](Entries& entries, std::vector<std::size_t>& newRow) {
            mergeEntries(entries, std::move(additions), &newRow);
        },
        selectionMask());
}

int EntryListView::addEntry(std::string entry) {
    return model_.insertEntry(std::move(entry));
}

void EntryListView::removeMarked(const std::vector<char>& remove) {
    std::vector<char> selected = selectionMask();
    // A removed entry has no new row, so its flag is cleared before the mapping.
    for (std::size_t row = 0; row < selected.size() && row < remove.size(); ++row)
        if (remove[row]) selected[row] = 0;
    changeKeeping(
        [&](Entries& entries, std::vector<std::size_t>& newRow) {
            qc::addresses::removeMarked(entries, remove, &newRow);
        },
        std::move(selected));
}

void EntryListView::removeEntry(int row) {
    model_.removeEntry(row);
}

void EntryListView::clearEntries() {
    model_.resetEntries({});
}

void EntryListView::scrollToTop(int row) {
    scrollTo(model_.index(row), QAbstractItemView::PositionAtTop);
}

void EntryListView::keyPressEvent(QKeyEvent* event) {
    // Emitted before the base class handles the key, so a directly connected handler still sees
    // the selection as it was.
    emit keyDown(event->key());
    UniformListView::keyPressEvent(event);
}

void EntryListView::mouseDoubleClickEvent(QMouseEvent* event) {
    UniformListView::mouseDoubleClickEvent(event);
    emit doubleClick();
}

}  // namespace qc::addresses
