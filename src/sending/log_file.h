#pragma once
// The send log: one line appended per call, the file opened and closed each
// time so that its content is complete on disk after every line.
#include <stdexcept>
#include <string>

namespace qc::sending {

// A failed open, write or close of a file; the message is the system's text
// for its error code.
class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(int code);
    int ErrorCode;
};

class TLogFile {
public:
    // Path of the log; a bare name resolves against the working directory at
    // each write. Empty: WriteLine does nothing.
    std::string LogFile;

    // Appends the text and CR LF, creating the file when it does not exist.
    void WriteLine(const std::string& text) const;
};

}  // namespace qc::sending
