#include "sending/journal_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qc::sending {
namespace {

class SystemFiles : public JournalFiles {
public:
    int create(const std::string& path) override {
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    int openWrite(const std::string& path) override { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC); }
    bool writeAt(int file, std::uint64_t offset, std::string_view data) override {
        while (!data.empty()) {
            const ssize_t n = ::pwrite(file, data.data(), data.size(), static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(n));
            offset += static_cast<std::uint64_t>(n);
        }
        return true;
    }
    bool dataSync(int file) override { return ::fdatasync(file) == 0; }
    bool close(int file) override { return ::close(file) == 0; }
    bool rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0;
    }
    bool syncFolder(const std::string& path) override {
        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : path.substr(0, slash);
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool ok = ::fsync(fd) == 0;
        ::close(fd);
        return ok;
    }
    void remove(const std::string& path) override { ::unlink(path.c_str()); }
};

}  // namespace

JournalFiles& systemJournalFiles() {
    static SystemFiles files;
    return files;
}

}  // namespace qc::sending
