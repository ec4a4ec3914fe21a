#pragma once
// The message file (.qcm): an INI file with the subject and the two counts in
// section Message, the body lines in section Body and the attachment paths in
// section Attachments, each keyed by its index in decimal; section Data names
// the data file.
#include <string>
#include <vector>

namespace qc::message {

// How the body is written: plain text (the mail is that text), or Markdown
// (the mail carries the text as written and its rendering as HTML).
enum class MessageFormat { PlainText = 0, Markdown = 1 };

struct MessageDocument {
    std::string subject;
    std::vector<std::string> body;
    std::vector<std::string> attachments;             // in the order of the file
    std::string dataFile = {};                        // Data.File: the data file's path, empty for none
    MessageFormat format = MessageFormat::PlainText;  // Message.Format
};

// A count above this is read as this many, so that a damaged file cannot make
// the program allocate and read lines without end.
constexpr long kMaxMessageCount = 100000;

// Never fails: a missing file, key or count gives the defaults, a count of 0
// or less reads no lines, a missing line reads empty.
MessageDocument readMessageFile(const std::string& path);

// Replaces sections Body and Attachments, the three keys of section
// Message and Data.File (section Data goes when there is no data file); everything else in the file stays.
// Message.Format is written for Markdown, or where the file has it already, so
// a plain message saves as older versions wrote it.
// Throws FileError "Unable to write to %s", leaving the old file whole.
void writeMessageFile(const std::string& path, const MessageDocument& document);

}  // namespace qc::message
