#pragma once
// The few file operations the job journal is made of, so that the order in
// which it writes, syncs and renames can be tried against a disk that loses
// power at any of them: what was not synced is then gone.
#include <cstdint>
#include <string>
#include <string_view>

namespace qc::sending {

class JournalFiles {
public:
    virtual ~JournalFiles() = default;
    // A file handle, -1 on failure.
    virtual int create(const std::string& path) = 0;     // empty, for writing
    virtual int openWrite(const std::string& path) = 0;  // as it is
    // All of data, from offset on (over the file's bytes there, or past its end).
    virtual bool writeAt(int file, std::uint64_t offset, std::string_view data) = 0;
    virtual bool dataSync(int file) = 0;  // fdatasync
    virtual bool close(int file) = 0;
    virtual bool rename(const std::string& from, const std::string& to) = 0;
    // Makes the names in the folder of path (a rename into it) last.
    virtual bool syncFolder(const std::string& path) = 0;
    virtual void remove(const std::string& path) = 0;
};

// The real files.
JournalFiles& systemJournalFiles();

}  // namespace qc::sending
