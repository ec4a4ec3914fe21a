#pragma once
// The message and the settings as they stand when a send loop begins, held
// apart from the widgets so that the mail worker reads them off the window's
// thread. The main window is disabled while a job runs, so neither changes
// under a running loop; each loop takes them afresh.
#include <memory>
#include <string>
#include <vector>

#include "common/views.h"
#include "merge/data_file.h"
#include "sending/message_draft.h"

namespace qc::sending {

class MessageCopy : public MessageView {
public:
    explicit MessageCopy(const MessageView& message) : draft_(draftOf(message)) {}

    std::string subject() const override { return draft_.subject; }
    std::string bodyText() const override { return draft_.bodyText; }
    std::vector<std::string> bodyLines() const override { return draft_.bodyLines; }
    std::vector<std::string> attachments() const override { return draft_.attachments; }
    // The data file as it was read; its table is never changed, so the worker
    // reads it while the page may read the file anew.
    const merge::DataFile* dataFile() const override { return &draft_.data; }
    bool markdown() const override { return draft_.markdown; }
    std::string pictureFolder() const override { return draft_.pictureFolder; }

private:
    MessageDraft draft_;
};

struct DocumentCopies {
    std::shared_ptr<const SettingsView> settings;
    std::shared_ptr<const MessageView> message;
};

DocumentCopies copyDocuments(const SettingsView& settings, const MessageView& message);

}  // namespace qc::sending
