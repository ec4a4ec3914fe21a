#pragma once
// Small stand-ins for what the send job reads from the window: the message,
// the recipient list and the document state, each recording what the job did.
#include <functional>
#include <string>
#include <vector>

#include "common/views.h"
#include "merge/data_file.h"
#include "support/counting_state.h"

namespace qc::sending::test {

struct FakeMessage : MessageView {
    std::string subjectText;
    std::string body;                     // with "\n" line breaks, as typed
    std::vector<std::string> shownLines;  // as the editor holds them; from body when empty
    std::vector<std::string> files;

    std::string subject() const override { return subjectText; }
    std::string bodyText() const override { return body; }
    std::vector<std::string> bodyLines() const override;
    std::vector<std::string> attachments() const override { return files; }
    merge::DataFile data;
    const merge::DataFile* dataFile() const override { return &data; }
    bool isMarkdown = false;
    std::string folder;
    bool markdown() const override { return isMarkdown; }
    std::string pictureFolder() const override { return folder; }
};

struct FakeRecipients : RecipientListView {
    std::vector<std::string> entries;
    // Called whenever the job reads an entry (at the start of a step, and for
    // each entry as the job checks the addresses before it starts).
    std::function<void()> onEntry;
    int repaints = 0;

    int current = 0;  // the selected entry

    int count() const override { return static_cast<int>(entries.size()); }
    int currentIndex() const override { return current; }
    std::string entry(int index) const override {
        if (onEntry) onEntry();
        return entries.at(static_cast<std::size_t>(index));
    }
    void remove(int index) override { entries.erase(entries.begin() + index); }
    void repaint() override { ++repaints; }
};

// The shared counting state, with a hook into every status refresh.
struct CountingState : qc::test::CountingState {
    // Runs inside every UpdateStatus, that is in each step just before the
    // queued events run: a click posted here is a click made during that mail.
    std::function<void(int)> onUpdate;

    void UpdateStatus() override {
        qc::test::CountingState::UpdateStatus();
        if (onUpdate) onUpdate(updates);
    }
};

}  // namespace qc::sending::test
