#pragma once
// The entries of one address list, kept sorted, as the model of its list view.
#include <QAbstractListModel>
#include <functional>

#include "addresses/sorted_entries.h"

namespace qc::addresses {

class EntryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const Entries& entries() const { return entries_; }
    // Replaces every entry at once; the entries must be sorted.
    void resetEntries(Entries sorted);
    // Changes the entries in place as one reset; the change keeps them sorted.
    void changeEntries(const std::function<void(Entries&)>& change);
    // One entry at its sorted position; returns its row.
    int insertEntry(std::string entry);
    void removeEntry(int row);

private:
    Entries entries_;
};

}  // namespace qc::addresses
