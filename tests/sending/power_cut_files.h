#pragma once
// A disk that loses power at its n-th operation. Until then it works as a
// disk does; after the cut only what was made to last is there: a file's
// bytes up to its last sync (its unsynced end lost, torn or turned to
// zeros), and the names of a folder as its last sync left them.
#include <map>
#include <memory>
#include <optional>
#include <string>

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
    int openAppend(const std::string& path) override {
        step();
        const auto found = names_.find(path);
        return found == names_.end() ? -1 : open(found->second);
    }
    bool write(int fd, std::string_view data) override {
        step();
        open_.at(fd)->bytes += data;
        return true;
    }
    bool dataSync(int fd) override {
        step();
        File& file = *open_.at(fd);
        file.synced = file.bytes;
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
        const std::string unsynced = file.bytes.substr(file.synced.size());
        switch (tail_) {
            case Tail::Lost: return file.synced;
            case Tail::Torn: return file.synced + unsynced.substr(0, unsynced.size() / 2);
            case Tail::Zeros: return file.synced + std::string(unsynced.size(), '\0');
        }
        return file.synced;
    }

private:
    struct File {
        std::string bytes;
        std::string synced;
    };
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
