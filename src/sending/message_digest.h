#pragma once
// What a mailing sent, in a few bytes: a digest of the subject, the body,
// and the contents of the attachment files and of the data file, so that a
// mailing resumed later can tell whether the message is still the one it
// began with.
#include <string>

#include "common/views.h"

namespace qc::sending {

// Hex text; a file that cannot be read counts by its name alone.
std::string messageDigest(const MessageView& message);

// The words a question adds when the message is no longer the one the
// mailing sent (subject: the mailing's).
std::string messageChangedNote(const std::string& subject);

}  // namespace qc::sending
