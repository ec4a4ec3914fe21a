#include "common/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QSaveFile>
#include <climits>
#include <fstream>

#include "common/file_error.h"
#include "common/paths.h"

namespace qc {

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> tryReadFile(const std::string& path) {
    // Only a regular file is a document: a FIFO would block the open until
    // someone writes to it, a device may never end, a folder holds no text.
    if (!fileExists(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::nullopt;
    std::string data;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    if (size > 0) {
        data.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(data.data(), size);
        data.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) return std::nullopt;
    return data;
}

std::string readFile(const std::string& path) {
    auto data = tryReadFile(path);
    if (!data) throw FileError::cannotOpen(path);
    return std::move(*data);
}

void writeFileSafely(const std::string& path, std::string_view data, CreateError createError) {
    QSaveFile file(pathToQString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        if (createError == CreateError::CannotCreate) throw FileError::cannotCreate(path);
        throw FileError::unableToWrite(path);
    }
    const qint64 want = static_cast<qint64>(data.size());
    // The explicit flush matters: a write error that only shows when commit
    // flushes (a full disk) is not reported by commit, which would then put
    // an empty or cut file in place of the old one.
    if (file.write(data.data(), want) != want || !file.flush() || !file.commit()) {
        file.cancelWriting();
        throw FileError::unableToWrite(path);
    }
}

std::string workingDirectory() {
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) return ".";
    return buf;
}

std::string inWorkingDirectory(const std::string& name) {
    std::string dir = workingDirectory();
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::string withDefaultExtension(const std::string& path, const std::string& ext) {
    return path.find('.') == std::string::npos ? path + ext : path;
}

}  // namespace qc
