// RecipientsPage, the recipient side: the recipient list's commands: adding the
// selected or all group entries, deleting, clearing and recipient files.
#include "addresses/entry_list_view.h"
#include "addresses/progress_form.h"
#include "addresses/progress_refresh.h"
#include "addresses/recipient_plan.h"
#include "addresses/recipients_page.h"
#include "common/files.h"
#include "common/list_file.h"

namespace qc::addresses {
namespace {

constexpr const char* kRecipientFile = "Quillcast.qcr";
constexpr const char* kRecipientFilter = "Recipients|*.qcr|All files|*.*";

// Picks the entries at the given rows, in the order of rows: {a, b, c} with rows {0, 2} gives {a,
// c}. The rows are not checked, so they must come from a plan made for this same list.
Entries entriesAt(const Entries& list, const std::vector<std::size_t>& rows) {
    Entries out;
    out.reserve(rows.size());
    for (std::size_t row : rows) out.push_back(list[row]);
    return out;
}

}  // namespace

// Copies the selected group entries to the recipients. The plan decides which rows go in, and only
// those are deselected, so entries left out stay selected. Its row numbers hold for both uses
// because the group list itself does not change in between.
void RecipientsPage::rAddClick() {
    const AddPlan plan = planAddSelected(gList_->entries(), gList_->selectedRows(), rList_->entries(),
                                         allowDuplicates(), static_cast<std::size_t>(kListCapacity));
    rList_->addEntries(entriesAt(gList_->entries(), plan.added));
    gList_->setRowsSelected(plan.added, false);
    // The limit message comes after the entries that still fitted have been added.
    if (plan.stopped) state_.ShowListLimitMessage();
    state_.UpdateStatus();
    state_.markChanged(Document::Recipients);
}

void RecipientsPage::rCopyAllClick() {
    {
        // The inner block ends the life of refresh before the final status update and the changed
        // flag.
        ProgressRefresh refresh(state_, progress_, window());
        // A reference is enough here, because only the recipient list is changed while it is in
        // use.
        const Entries& group = gList_->entries();
        // A group at the capacity is refused as a whole, even when the recipient list is empty.
        if (group.size() >= static_cast<std::size_t>(kListCapacity)) {
            state_.ShowListLimitMessage();
        } else {
            // The recipient list is kept within the capacity as well: adding
            // stops where it is reached.
            const AddPlan plan = planAddAll(group, rList_->entries(), allowDuplicates(),
                                            static_cast<std::size_t>(kListCapacity));
            rList_->addEntries(entriesAt(group, plan.added));
            refresh.setBar(TProgressForm::kBarMaximum);
            refresh.refresh();
            if (plan.stopped) state_.ShowListLimitMessage();
        }
    }
    state_.UpdateStatus();
    state_.markChanged(Document::Recipients);
}

// Works from the selection alone. A double click and the Delete key both come here, so either one
// removes every selected recipient, not just one row.
void RecipientsPage::rDeleteClick() {
    rList_->removeMarked(rList_->selectionMask());
    state_.UpdateStatus();
    state_.markChanged(Document::Recipients);
}

void RecipientsPage::rListKeyDown(int key) {
    if (key == Qt::Key_Delete) rDeleteClick();
}

void RecipientsPage::rListDblClick() {
    rDeleteClick();
}

void RecipientsPage::rClearClick() {
    rList_->clearEntries();
    state_.UpdateStatus();
}

// Cancelling the prompt leaves the list, the status and the changed flag as they were.
void RecipientsPage::rOpenClick() {
    const auto chosen = prompts_.openFile(kRecipientFile, kRecipientFilter);
    if (!chosen) return;
    openListFile(*rList_, *chosen);
    state_.UpdateStatus();
    state_.markChanged(Document::Recipients);
}

void RecipientsPage::rSaveClick() {
    const auto chosen = prompts_.saveFile(kRecipientFile, kRecipientFilter);
    if (!chosen) return;
    // The flag is cleared only after saveListFile returns, so an exception from it leaves the
    // recipients marked as changed.
    saveListFile(withDefaultExtension(*chosen, ".qcr"), rList_->entries());
    state_.markSaved(Document::Recipients);
}

}  // namespace qc::addresses
