#include "sending/message_draft.h"

namespace qc::sending {

MessageDraft draftOf(const MessageView& message) {
    MessageDraft draft;
    draft.subject = message.subject();
    draft.bodyText = message.bodyText();
    draft.bodyLines = message.bodyLines();
    draft.attachments = message.attachments();
    if (const merge::DataFile* data = message.dataFile()) draft.data = *data;
    draft.markdown = message.markdown();
    draft.pictureFolder = message.pictureFolder();
    return draft;
}

}  // namespace qc::sending
