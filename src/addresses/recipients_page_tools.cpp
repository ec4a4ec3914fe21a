// RecipientsPage, the group tools that compare addresses: duplicates,
// exclusion, the two searches; the import of sender addresses from saved mail
// and of the people of the message's data file.
#include <QLineEdit>
#include <algorithm>

#include "addresses/duplicate_removal.h"
#include "addresses/entry_list_view.h"
#include "addresses/group_search.h"
#include "addresses/mail_import.h"
#include "addresses/progress_form.h"
#include "addresses/progress_refresh.h"
#include "addresses/recipients_page.h"
#include "addresses/sorted_entries.h"
#include "common/file_text.h"
#include "common/list_file.h"
#include "common/text.h"

namespace qc::addresses {
namespace {

constexpr const char* kGroupFilter = "Groups|*.qcg|All files|*.*";
constexpr const char* kMailFilter = "Internet Explorer 3 .EML|*.eml|All files|*.*";

std::string duplicateQuestion(const std::string& first, const std::string& second) {
    return "Two duplicate adresses were found with different names.\n\nYes to delete: " + first +
           "\n No to delete: " + second;
}

}  // namespace

void RecipientsPage::gClonesClick() {
    const std::size_t n = static_cast<std::size_t>(groupCount());
    if (n <= 1) return;
    const Entries snapshot = gList_->entries();
    DuplicateRemoval removal(snapshot);
    std::vector<char> shown(n, 0);  // removals already taken out of the list on screen
    // Takes out of the list what the run has removed since the last time.
    const auto showRemovals = [&] {
        std::vector<char> remove;
        remove.reserve(n);
        bool any = false;
        for (std::size_t row = 0; row < n; ++row) {
            if (shown[row]) continue;
            remove.push_back(removal.removed()[row]);
            any = any || remove.back();
            shown[row] = removal.removed()[row];
        }
        if (any) gList_->removeMarked(remove);
    };
    {
        ProgressRefresh refresh(state_, progress_, window());
        const std::size_t step = refreshStep(n, 512);
        const auto progressAt = [&](std::size_t position, std::uint64_t comparisons, std::size_t count) {
            if (position % step != 0) return;
            const std::uint64_t pairs = static_cast<std::uint64_t>(count) * (count - 1) / 2;
            refresh.setBar(static_cast<long long>(comparisons * TProgressForm::kBarMaximum / pairs));
            if (refresh.due()) {
                showRemovals();
                refresh.refreshNow();
            }
        };
        const auto ask = [&](const std::string& first, const std::string& second) {
            // The list on screen is brought up to date while a person reads the question.
            if (refresh.due()) {
                showRemovals();
                refresh.refreshNow();
            }
            const Button answer = prompts_.message("Duplicates found", duplicateQuestion(first, second),
                                                   Icon::Question, Button::Yes | Button::No | Button::Cancel);
            refresh.refresh();
            if (answer == Button::Yes) return DuplicateAnswer::DeleteFirst;
            if (answer == Button::No) return DuplicateAnswer::DeleteSecond;
            return DuplicateAnswer::KeepBoth;
        };
        removal.run(ask, progressAt);
        showRemovals();
    }
    if (removal.removedCount() > 0) state_.markChanged(Document::Group);
    state_.UpdateStatus();
}

void RecipientsPage::gExcludeListClick() {
    {
        // The progress window stays up while the exclusion file is chosen.
        ProgressRefresh refresh(state_, progress_, window());
        const auto chosen = prompts_.openFile("Quillcast.qcg", kGroupFilter);
        if (chosen) {
            const Entries exclusion = loadListFile(*chosen);
            const std::vector<char> removed = excludedRows(gList_->entries(), exclusion);
            if (std::find(removed.begin(), removed.end(), 1) != removed.end()) {
                gList_->removeMarked(removed);
                state_.markChanged(Document::Group);
            }
            refresh.setBar(TProgressForm::kBarMaximum);
            state_.UpdateStatus();
        }
    }
    state_.UpdateStatus();
}

void RecipientsPage::showNotFound(const char* text) {
    prompts_.message("Not found", text, Icon::Information, static_cast<int>(Button::Ok));
}

void RecipientsPage::gnpFindEmailClick() {
    const auto row = findAddress(gList_->entries(), fromQString(gName_->text()));
    if (row)
        gList_->scrollToTop(static_cast<int>(*row));
    else
        showNotFound("Could not find the E-Mail address in the list");
}

void RecipientsPage::gnpFindTextClick() {
    const auto row = findText(gList_->entries(), fromQString(gName_->text()));
    if (row)
        gList_->scrollToTop(static_cast<int>(*row));
    else
        showNotFound("Could not find the text in the list");
}

void RecipientsPage::gImportClick() {
    if (groupCount() >= kListCapacity) {
        state_.ShowListLimitMessage();
        return;
    }
    const std::vector<std::string> files = prompts_.openFiles("", kMailFilter);
    if (files.empty()) return;
    if (files.size() + static_cast<std::size_t>(groupCount()) > static_cast<std::size_t>(kListCapacity)) {
        state_.ShowListLimitMessage();
        return;
    }
    // Entries go into the list in one step at the end, also when a file
    // cannot be read: what earlier files gave stays imported.
    Entries imported;
    bool full = false;
    const auto room = [&] { return static_cast<std::size_t>(kListCapacity - groupCount()); };
    const auto addImported = [&] {
        gList_->addEntries(std::move(imported));
        state_.UpdateStatus();
        if (full) state_.ShowListLimitMessage();
    };
    try {
        for (const std::string& file : files) {
            for (std::string& entry : fromLineEntries(readTextFile(file))) {
                // The list is kept within the capacity: the import stops where it is reached.
                if (imported.size() >= room()) {
                    full = true;
                    break;
                }
                imported.push_back(std::move(entry));
            }
            state_.markChanged(Document::Group);
            if (full) break;
        }
    } catch (...) {
        addImported();
        throw;
    }
    addImported();
}

void RecipientsPage::gDataImportClick() {
    if (!dataRows_ || !dataRows_->hasDataFile()) return;
    // The capacity rules of "Add adress list".
    if (groupCount() >= kListCapacity) {
        state_.ShowListLimitMessage();
        return;
    }
    addWithinCapacity(dataRows_->rowEntries());
}

}  // namespace qc::addresses
