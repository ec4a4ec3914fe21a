#pragma once
// The do-not-mail list: the addresses that no job mails, kept in a file of one
// entry a line, as a group file is ("Bob <bob@x.y>" or the address alone).
// Addresses are compared by their address key, so letter case and names do
// not matter.
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qc::addresses {

class DoNotMailList {
public:
    DoNotMailList() = default;
    explicit DoNotMailList(std::vector<std::string> entries);

    // The list in the file at path; a file that is not there yet is created
    // empty, so the person finds it where the setting says. Throws FileError
    // when it cannot be read or created.
    static DoNotMailList open(const std::string& path);
    // Writes the entries to the file (a safe save).
    void save(const std::string& path) const;

    // Whether the address (one mail, no name) is on the list.
    bool holds(std::string_view mail) const;
    // Whether every address of the entry is on the list (an empty entry is not).
    bool holdsEntry(std::string_view entry) const;
    const std::vector<std::string>& entries() const { return entries_; }
    std::size_t size() const { return keys_.size(); }
    // Adds the entries whose addresses are not on the list yet; returns how many it added.
    std::size_t add(const std::vector<std::string>& entries);

private:
    std::vector<std::string> entries_;
    std::unordered_set<std::string> keys_;
};

}  // namespace qc::addresses
