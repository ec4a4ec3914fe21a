#pragma once
// A sorted address list under a multi-select list view. Bulk changes replace
// the model's rows in one reset and carry the selection of the entries that
// stay over to their new rows.
#include "addresses/entry_list_model.h"
#include "addresses/uniform_list_view.h"

namespace qc::addresses {

class EntryListView : public UniformListView {
    Q_OBJECT
public:
    explicit EntryListView(QWidget* parent = nullptr);

    int count() const { return model_.rowCount(); }
    const Entries& entries() const { return model_.entries(); }
    const std::string& entry(int row) const { return model_.entry(row); }

    // One flag a row: whether it is selected.
    std::vector<char> selectionMask() const;
    std::vector<std::size_t> selectedRows() const;
    void setRowsSelected(const std::vector<std::size_t>& rows, bool selected);

    // Entries read from a file, sorted here; nothing stays selected.
    void setEntries(Entries entries);
    // Each addition at its sorted position.
    void addEntries(Entries additions);
    int addEntry(std::string entry);
    void removeMarked(const std::vector<char>& remove);
    void removeEntry(int row);
    void clearEntries();
    // Scrolls so that the row is the top visible line, as far as the list can scroll.
    void scrollToTop(int row);

signals:
    void keyDown(int key);
    void doubleClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void selectMask(const std::vector<char>& mask);
    // Changes the entries as one reset; change fills in the new row of every
    // old one, and the old rows marked in selected are selected again there.
    void changeKeeping(const std::function<void(Entries&, std::vector<std::size_t>&)>& change,
                       std::vector<char> selected);

    EntryListModel model_;
};

}  // namespace qc::addresses
