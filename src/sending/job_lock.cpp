#include "sending/job_lock.h"

#include <QLockFile>

#include "common/text.h"

namespace qc::sending {

JobLock::JobLock(const std::string& journalPath) {
    setJournalPath(journalPath);
}

JobLock::~JobLock() = default;

void JobLock::setJournalPath(const std::string& journalPath) {
    file_.reset();
    if (journalPath.empty()) return;
    file_ = std::make_unique<QLockFile>(toQString(journalPath + ".lock"));
    // A mailing holds the lock for hours: only the end of its program makes it stale, never its age.
    file_->setStaleLockTime(0);
}

bool JobLock::take() {
    if (!file_ || file_->isLocked() || file_->tryLock(0)) return true;
    return file_->error() != QLockFile::LockFailedError;
}

void JobLock::release() {
    if (file_) file_->unlock();
}

}  // namespace qc::sending
