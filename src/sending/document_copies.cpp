#include "sending/document_copies.h"

namespace qc::sending {

DocumentCopies copyDocuments(const SettingsView& settings, const MessageView& message) {
    return {settings.copy(), std::make_shared<MessageCopy>(message)};
}

}  // namespace qc::sending
