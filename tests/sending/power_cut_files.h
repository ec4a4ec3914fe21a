#pragma once
// A disk that loses power at its n-th operation. Until then it works as a
// disk does; after the cut only what was made to last is there: a file's
// bytes as its last sync left them, the writes since lost, torn (the first
// half of their bytes there) or turned to zeros, and the names of a folder
// as its last sync left them.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sending/journal_files.h"

namespace qc::sending::test {

class PowerCutFiles : public JournalFiles {
public:
    enum class Tail { Lost, Torn, Zeros };
    struct Cut {};  // thrown by the operation the power failed at

    PowerCutFiles(int cutAt, Tail tail) : cutAt_(cutAt), tail_(tail) {}
    bool cut() const { return cut_; }

    int create(const std::string& path) override {
        step();
        auto file = std::make_shared<File>();
        names_[path] = file;
        return open(file);
    }
    int openWrite(const std::string& path) override {
        step();
        const auto found = names_.find(path);
        return found == names_.end() ? -1 : open(found->second);
    }
    bool writeAt(int fd, std::uint64_t offset, std::string_view data) override {
        step();
        open_.at(fd)->unsynced.emplace_back(offset, data);
        return true;
    }
    bool dataSync(int fd) override {
        step();
        File& file = *open_.at(fd);
        for (const auto& [offset, data] : file.unsynced) put(file.synced, offset, data);
        file.unsynced.clear();
        return true;
    }
    // Changes nothing on the disk, and never fails: a journal closes its file as it goes.
    bool close(int fd) override {
        open_.erase(fd);
        return true;
    }
    bool rename(const std::string& from, const std::string& to) override {
        step();
        names_[to] = names_.at(from);
        names_.erase(from);
        return true;
    }
    bool syncFolder(const std::string&) override {
        step();
        lasting_ = names_;
        return true;
    }
    void remove(const std::string& path) override {
        step();
        names_.erase(path);
    }

    // The file as the disk holds it after the cut.
    std::optional<std::string> afterCut(const std::string& path) const {
        const auto found = lasting_.find(path);
        if (found == lasting_.end()) return std::nullopt;
        const File& file = *found->second;
        std::string bytes = file.synced;
        std::size_t unsynced = 0;
        for (const auto& write : file.unsynced) unsynced += write.second.size();
        std::size_t torn = unsynced / 2;
        for (const auto& [offset, data] : file.unsynced) switch (tail_) {
                case Tail::Lost: break;
                case Tail::Torn:
                    put(bytes, offset, data.substr(0, std::min(torn, data.size())));
                    torn -= std::min(torn, data.size());
                    break;
                case Tail::Zeros: put(bytes, offset, std::string(data.size(), '\0')); break;
            }
        return bytes;
    }

private:
    struct File {
        std::string synced;
        std::vector<std::pair<std::uint64_t, std::string>> unsynced;  // writes since
    };
    static void put(std::string& bytes, std::uint64_t offset, std::string_view data) {
        const auto at = static_cast<std::size_t>(offset);
        if (bytes.size() < at + data.size()) bytes.resize(at + data.size(), '\0');
        bytes.replace(at, data.size(), data);
    }
    void step() {
        // Nothing works once the power is gone.
        if (cut_ || steps_++ == cutAt_) {
            cut_ = true;
            throw Cut{};
        }
    }
    int open(std::shared_ptr<File> file) {
        open_[++lastFd_] = std::move(file);
        return lastFd_;
    }

    int cutAt_;
    Tail tail_;
    int steps_ = 0;
    bool cut_ = false;
    int lastFd_ = 2;
    std::map<std::string, std::shared_ptr<File>> names_, lasting_;
    std::map<int, std::shared_ptr<File>> open_;
};

}  // namespace qc::sending::test
