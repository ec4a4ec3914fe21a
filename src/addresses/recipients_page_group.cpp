// RecipientsPage, the group side: the group list's own commands: typing entries
// in, deleting, clearing, group files, the keys and menus of the list and the
// edit field.
#include <QLineEdit>
#include <QMenu>
#include <algorithm>

#include "addresses/address_entry.h"
#include "addresses/entry_list_view.h"
#include "addresses/recipients_page.h"
#include "common/files.h"
#include "common/list_file.h"
#include "common/text.h"

namespace qc::addresses {
namespace {
// The name handed to both the save and the open prompts of the group list.
constexpr const char* kGroupFile = "Quillcast.qcg";
constexpr const char* kGroupFilter = "Groups|*.qcg|All files|*.*";
}  // namespace

// Moves the text of the edit field into the group list. The field is cleared only after the entry
// is in, so a refused address or a full list leaves the typed text there for another try.
void RecipientsPage::gAddClick() {
    const std::string text = fromQString(gName_->text());
    if (!LooksLikeAddress(text) &&
        prompts_.message("Warning!", "E-Mail address does not appear to be valid, add it anyway?",
                         Icon::Warning, Button::Yes | Button::No) != Button::Yes)
        return;
    if (text.empty()) return;
    if (groupCount() >= kListCapacity) {
        state_.ShowListLimitMessage();
        return;
    }
    gList_->addEntry(text);
    state_.UpdateStatus();
    gName_->clear();
    state_.markChanged(Document::Group);
}

void RecipientsPage::gNameKeyPress(char key) {
    if (key == '\r') gAddClick();
}

// The mask has one mark per row. The group is flagged as changed only when at least one row is
// marked, so Delete without a selection leaves the flag alone.
void RecipientsPage::gDeleteClick() {
    const std::vector<char> selected = gList_->selectionMask();
    if (std::find(selected.begin(), selected.end(), 1) != selected.end()) {
        gList_->removeMarked(selected);
        state_.markChanged(Document::Group);
    }
    state_.UpdateStatus();
}

// The count is read before clearing, since afterwards it could no longer tell whether anything was
// lost. Clearing an empty list does not count as a change.
void RecipientsPage::gClearClick() {
    if (groupCount() > 0) state_.markChanged(Document::Group);
    gList_->clearEntries();
    state_.UpdateStatus();
}

// markSaved comes last: if writing the file throws, the group keeps its changed flag.
void RecipientsPage::gSaveClick() {
    const auto chosen = prompts_.saveFile(kGroupFile, kGroupFilter);
    if (!chosen) return;
    saveListFile(withDefaultExtension(*chosen, ".qcg"), gList_->entries());
    state_.markSaved(Document::Group);
}

void RecipientsPage::gLoadClick() {
    const auto chosen = prompts_.openFile(kGroupFile, kGroupFilter);
    if (!chosen) return;
    openListFile(*gList_, *chosen);
    state_.UpdateStatus();
    state_.markChanged(Document::Group);
}

void RecipientsPage::gAddFileClick() {
    // A full list is reported before a file is asked for, since no entry could be added anyway.
    if (groupCount() >= kListCapacity) {
        state_.ShowListLimitMessage();
        return;
    }
    const auto chosen = prompts_.openFile(kGroupFile, kGroupFilter);
    if (!chosen) return;
    addWithinCapacity(loadListFile(*chosen));
}

// All or nothing: with room for 10 more entries, a file of 10 goes in whole and a file of 11 adds
// none. gDataImportClick uses this path too.
void RecipientsPage::addWithinCapacity(Entries added) {
    if (added.size() + static_cast<std::size_t>(groupCount()) > static_cast<std::size_t>(kListCapacity)) {
        state_.ShowListLimitMessage();
    } else {
        gList_->addEntries(std::move(added));
        state_.markChanged(Document::Group);
    }
    state_.UpdateStatus();
}

// Return is the main key and Enter the one on the keypad; both act like Insert and add the
// selected entries to the recipients.
void RecipientsPage::gListKeyDown(int key) {
    if (key == Qt::Key_Delete)
        gDeleteClick();
    else if (key == Qt::Key_Insert || key == Qt::Key_Return || key == Qt::Key_Enter)
        rAddClick();
}

void RecipientsPage::gListDblClick() {
    rAddClick();
}

void RecipientsPage::gListPopupPopup() {
    const bool one = gList_->selectedRows().size() == 1;
    gpEdit_->setVisible(one);
    gpCopy_->setVisible(one);
}

// Takes the entry out of the list and into the edit field, replacing what was typed there. It
// returns to the list only through gAddClick. The text must be read before removeEntry, because
// the row then no longer refers to it.
void RecipientsPage::gpEditClick() {
    const auto rows = gList_->selectedRows();
    if (rows.size() != 1) return;
    const int row = static_cast<int>(rows.front());
    gName_->setText(toQString(gList_->entry(row)));
    gList_->removeEntry(row);
    state_.markChanged(Document::Group);
    state_.UpdateStatus();
}

void RecipientsPage::gpCopyClick() {
    const auto rows = gList_->selectedRows();
    if (rows.size() == 1) gName_->setText(toQString(gList_->entry(static_cast<int>(rows.front()))));
}

void RecipientsPage::gNamePopupPopup() {
    const bool text = !gName_->text().isEmpty();
    gnpFindEmail_->setVisible(text);
    gnpFindText_->setVisible(text);
    gnpSeparator_->setVisible(text);
}

// QLineEdit cuts and copies only selected text, so the whole field is selected first.
void RecipientsPage::gnpCutClick() {
    gName_->selectAll();
    gName_->cut();
}

void RecipientsPage::gnpCopyClick() {
    gName_->selectAll();
    gName_->copy();
    // Moving the cursor drops the selection made for the copy and brings the start of the text
    // into view.
    gName_->setCursorPosition(0);
}

void RecipientsPage::gnpPasteClick() {
    gName_->paste();
}

void RecipientsPage::gnpClearClick() {
    gName_->clear();
}

}  // namespace qc::addresses
