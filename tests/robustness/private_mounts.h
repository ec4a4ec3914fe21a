#pragma once
// Small file systems for the disk-fault tests: a tmpfs of a given size, and a
// folder made read-only for everyone, root included. They are mounted in a
// mount namespace of this thread alone, so nothing outside the test sees them
// and they vanish with the test process whatever happens. Where the process
// may not mount (no privilege), available() is false and the tests that need
// a mount skip.
#include <sched.h>
#include <sys/mount.h>

#include <string>

namespace qc::robustness {

class PrivateMounts {
public:
    static bool available() {
        static const bool ok =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return ok;
    }
    // A tmpfs of `bytes` at the (existing, empty) folder.
    static bool mountTmpfs(const std::string& folder, std::size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes);
        return available() && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    static bool makeReadOnly(const std::string& folder) {
        return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    static void unmount(const std::string& folder) { ::umount2(folder.c_str(), MNT_DETACH); }
};

}  // namespace qc::robustness
