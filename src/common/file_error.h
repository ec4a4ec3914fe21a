#pragma once
#include <stdexcept>
#include <string>

namespace qc {

// A file that cannot be read or written; the message is the program's own text.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    static FileError cannotOpen(const std::string& path) { return FileError("Cannot open file " + path); }
    static FileError cannotCreate(const std::string& path) { return FileError("Cannot create file " + path); }
    static FileError unableToWrite(const std::string& path) {
        return FileError("Unable to write to " + path);
    }
};

}  // namespace qc
