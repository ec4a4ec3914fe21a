#include "sending/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qc::sending {

EInOutError::EInOutError(int code) : std::runtime_error(std::strerror(code)), ErrorCode(code) {}

void TLogFile::WriteLine(const std::string& text) const {
    if (LogFile.empty()) return;
    const int fd = ::open(LogFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) throw EInOutError(errno);
    const std::string line = text + "\r\n";
    std::size_t written = 0;
    int error = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // The file is closed whether or not the write went through; the first
    // failure is the one reported.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) throw EInOutError(error);
}

}  // namespace qc::sending
