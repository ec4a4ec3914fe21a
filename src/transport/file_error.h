#pragma once
// The transport's own error for a file it reads (an attachment), so it needs
// nothing of the program's common code.
#include <stdexcept>
#include <string>

namespace qc::transport {

// A file that cannot be read: "Cannot open file %s".
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    static EFileError cannotOpen(const std::string& path) { return EFileError("Cannot open file " + path); }
};

}  // namespace qc::transport
