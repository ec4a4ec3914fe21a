#pragma once
// Opens files on this thread as an ordinary user would, for tests of files
// that cannot be read. Root reads every file, so while one of these lives the
// thread's file system identity is the unprivileged "nobody" (65534), which
// also drops root's power to override file modes. Only this thread changes,
// and the old identity comes back at the end.
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace qc::test {

class UnprivilegedFiles {
public:
    // The folder the test reads in must be searchable by that user.
    explicit UnprivilegedFiles(const std::string& folder) {
        ::chmod(folder.c_str(), 0755);
        previous_ = ::setfsuid(kNobody);
    }
    ~UnprivilegedFiles() { ::setfsuid(previous_); }
    UnprivilegedFiles(const UnprivilegedFiles&) = delete;
    UnprivilegedFiles& operator=(const UnprivilegedFiles&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    int previous_ = 0;
};

}  // namespace qc::test
