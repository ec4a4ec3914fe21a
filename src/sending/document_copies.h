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

namespace qc::sending {

class MessageCopy : public MessageView {
public:
    explicit MessageCopy(const MessageView& message);

    std::string subject() const override { return subject_; }
    std::string bodyText() const override { return bodyText_; }
    std::vector<std::string> bodyLines() const override { return bodyLines_; }
    std::vector<std::string> attachments() const override { return attachments_; }
    // The data file as it was read; its table is never changed, so the worker
    // reads it while the page may read the file anew.
    const merge::DataFile* dataFile() const override { return &data_; }
    bool markdown() const override { return markdown_; }
    std::string pictureFolder() const override { return pictureFolder_; }

private:
    std::string subject_;
    std::string bodyText_;
    std::vector<std::string> bodyLines_;
    std::vector<std::string> attachments_;
    merge::DataFile data_;
    bool markdown_ = false;
    std::string pictureFolder_;
};

struct DocumentCopies {
    std::shared_ptr<const SettingsView> settings;
    std::shared_ptr<const MessageView> message;
};

DocumentCopies copyDocuments(const SettingsView& settings, const MessageView& message);

}  // namespace qc::sending
