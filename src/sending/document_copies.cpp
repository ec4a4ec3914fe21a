#include "sending/document_copies.h"

namespace qc::sending {

MessageCopy::MessageCopy(const MessageView& message)
    : subject_(message.subject()),
      bodyText_(message.bodyText()),
      bodyLines_(message.bodyLines()),
      attachments_(message.attachments()),
      markdown_(message.markdown()),
      pictureFolder_(message.pictureFolder()) {
    if (const merge::DataFile* data = message.dataFile()) data_ = *data;
}

DocumentCopies copyDocuments(const SettingsView& settings, const MessageView& message) {
    return {settings.copy(), std::make_shared<MessageCopy>(message)};
}

}  // namespace qc::sending
