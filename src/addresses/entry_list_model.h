#pragma once
// The entries of one address list, kept sorted, as the model of its list view.
#include <QAbstractListModel>
#include <cstddef>
#include <functional>

#include "addresses/sorted_entries.h"

namespace qc::addresses {

class EntryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // All entries in order. The first call after first rows were removed
    // closes up the storage (see removeEntry).
    const Entries& entries() const;
    const std::string& entry(int row) const { return entries_[head_ + static_cast<std::size_t>(row)]; }
    // Replaces every entry at once; the entries must be sorted.
    void resetEntries(Entries sorted);
    // Changes the entries in place as one reset; the change keeps them sorted.
    void changeEntries(const std::function<void(Entries&)>& change);
    // One entry at its sorted position; returns its row.
    int insertEntry(std::string entry);
    // Removing the first row, as the send job does after every mail, only
    // moves the start of the list on: the cost does not grow with the list.
    void removeEntry(int row);

private:
    void closeUp() const;

    // The rows are entries_[head_] onwards; the slots before head_ are spent.
    mutable Entries entries_;
    mutable std::size_t head_ = 0;
};

}  // namespace qc::addresses
