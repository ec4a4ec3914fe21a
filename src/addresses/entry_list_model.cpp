#include "addresses/entry_list_model.h"

#include "common/sorted_text.h"
#include "common/text.h"

namespace qc::addresses {
namespace {

// An entry of megabytes (a hostile file) would cost the list seconds and
// gigabytes on every repaint; no row shows more than this anyway.
constexpr qsizetype kShownCharacters = 4096;

QString shownText(const std::string& entry) {
    // Four bytes hold any character, so this prefix holds the characters
    // shown, and the cut below falls between two of them.
    constexpr std::size_t kBytes = kShownCharacters * 4 + 4;
    if (entry.size() <= static_cast<std::size_t>(kShownCharacters)) return toQString(entry);
    QString text = toQString(std::string_view(entry).substr(0, kBytes));
    if (text.size() > kShownCharacters)
        text.truncate(text[kShownCharacters - 1].isHighSurrogate() ? kShownCharacters - 1 : kShownCharacters);
    return text;
}

}  // namespace

int EntryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size() - head_);
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return shownText(entry(index.row()));
    return {};
}

void EntryListModel::closeUp() const {
    if (head_ == 0) return;
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
}

const Entries& EntryListModel::entries() const {
    closeUp();
    return entries_;
}

void EntryListModel::resetEntries(Entries sorted) {
    beginResetModel();
    entries_ = std::move(sorted);
    head_ = 0;
    endResetModel();
}

void EntryListModel::changeEntries(const std::function<void(Entries&)>& change) {
    beginResetModel();
    closeUp();
    change(entries_);
    endResetModel();
}

int EntryListModel::insertEntry(std::string entry) {
    closeUp();
    const int row = static_cast<int>(insertPositionNoCase(entries_, entry));
    beginInsertRows({}, row, row);
    entries_.insert(entries_.begin() + row, std::move(entry));
    endInsertRows();
    return row;
}

void EntryListModel::removeEntry(int row) {
    beginRemoveRows({}, row, row);
    if (row == 0) {
        std::string().swap(entries_[head_]);  // its memory goes now
        ++head_;
    } else {
        closeUp();
        entries_.erase(entries_.begin() + row);
    }
    endRemoveRows();
}

}  // namespace qc::addresses
