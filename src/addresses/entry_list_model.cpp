#include "addresses/entry_list_model.h"

#include "common/sorted_text.h"
#include "common/text.h"

namespace qc::addresses {

int EntryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(entries_.size())) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return toQString(entries_[static_cast<std::size_t>(index.row())]);
    return {};
}

void EntryListModel::resetEntries(Entries sorted) {
    beginResetModel();
    entries_ = std::move(sorted);
    endResetModel();
}

void EntryListModel::changeEntries(const std::function<void(Entries&)>& change) {
    beginResetModel();
    change(entries_);
    endResetModel();
}

int EntryListModel::insertEntry(std::string entry) {
    const int row = static_cast<int>(insertPositionNoCase(entries_, entry));
    beginInsertRows({}, row, row);
    entries_.insert(entries_.begin() + row, std::move(entry));
    endInsertRows();
    return row;
}

void EntryListModel::removeEntry(int row) {
    beginRemoveRows({}, row, row);
    entries_.erase(entries_.begin() + row);
    endRemoveRows();
}

}  // namespace qc::addresses
