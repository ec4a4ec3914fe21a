#pragma once
// The lock beside a job's journal ("Quillcast.qcj.lock") that a program holds
// while its job runs, so that a second program started in the same folder
// neither sends nor touches the journal. It is a file of its own: the journal
// is rewritten by renaming a new file over it, which would drop a lock held on
// the journal itself. The lock of a program that ended without giving it back
// (killed, the power failed) is taken over.
#include <memory>
#include <string>

#include "sending/journal.h"

class QLockFile;

namespace qc::sending {

class JobLock {
public:
    // The lock of the journal at journalPath; an empty path has none.
    explicit JobLock(const std::string& journalPath = kJournalName);
    ~JobLock();
    JobLock(const JobLock&) = delete;
    JobLock& operator=(const JobLock&) = delete;

    void setJournalPath(const std::string& journalPath);
    // Takes the lock, or keeps it when this program holds it already. False
    // only when another live program holds it: a lock that cannot be made at
    // all (a folder that cannot be written) is no other program's, and the
    // journal then reports that folder.
    bool take();
    void release();

    static constexpr const char* kBusyText = "Another Quillcast is sending from this folder.";

private:
    std::unique_ptr<QLockFile> file_;
};

}  // namespace qc::sending
