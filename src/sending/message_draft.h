#pragma once
// The message a mailing sends, as a value taken from the window's documents,
// and what of it every recipient's mail shares and is prepared once.
#include <memory>
#include <string>
#include <vector>

#include "common/views.h"
#include "merge/data_file.h"
#include "transport/inline_pictures.h"

namespace qc::sending {

struct MessageDraft {
    std::string subject;
    // The editor's text with its typed line breaks as "\n".
    std::string bodyText;
    // The lines the editor holds: with word wrap on, each displayed line.
    std::vector<std::string> bodyLines;
    std::vector<std::string> attachments;
    // The data file whose rows give each recipient's fields and files.
    merge::DataFile data;
    // The body is Markdown: the mail carries it as typed and rendered as HTML.
    bool markdown = false;
    // Where a picture the text names by a relative path is found.
    std::string pictureFolder;
};

MessageDraft draftOf(const MessageView& message);

// The files and pictures of a mailing, each read and encoded once for all
// its mails, and again only when the file changed.
struct DraftFiles {
    transport::FileCache files;
    transport::PictureCache pictures;
};

// A draft with what its mails share. The files are kept apart from the draft
// so that a draft taken anew (each mail of a job, each recipient of the
// preview) finds them encoded.
struct PreparedDraft {
    MessageDraft draft;
    std::shared_ptr<DraftFiles> files = std::make_shared<DraftFiles>();
};

}  // namespace qc::sending
