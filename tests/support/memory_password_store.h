#pragma once
// A keyring in memory for tests: what was stored under which user and server,
// or one that cannot be reached at all.
#include <map>
#include <utility>

#include "common/credentials.h"

namespace qc::test {

class MemoryPasswordStore : public PasswordStore {
public:
    explicit MemoryPasswordStore(bool reachable = true) : reachable_(reachable) {}

    std::map<std::pair<std::string, std::string>, std::string> entries;

    std::optional<std::string> read(const std::string& user, const std::string& server) override {
        const auto found = entries.find({user, server});
        if (!reachable_ || found == entries.end()) return std::nullopt;
        return found->second;
    }
    bool write(const std::string& user, const std::string& server, const std::string& password) override {
        if (reachable_) entries[{user, server}] = password;
        return reachable_;
    }
    bool remove(const std::string& user, const std::string& server) override {
        return reachable_ && entries.erase({user, server}) > 0;
    }

private:
    bool reachable_;
};

}  // namespace qc::test
