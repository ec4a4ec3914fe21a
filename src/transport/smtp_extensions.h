#pragma once
// The service extensions a server announces in its reply to EHLO (RFC 5321
// 4.1.1.1): one keyword a line, then its parameters ("SIZE 35882577",
// "AUTH PLAIN LOGIN"). Keywords compare without regard to letter case.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qc::transport {

class SmtpExtensions {
public:
    // Takes the texts of the reply's lines after the first (which names the server).
    void read(const std::vector<std::string>& lines);
    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }
    bool has(std::string_view keyword) const;
    // The parameters after the keyword, as announced; empty when it has none or was not announced.
    std::vector<std::string> parameters(std::string_view keyword) const;
    // The keywords in the order announced, upper case.
    std::vector<std::string> keywords() const;

private:
    const std::vector<std::string>* find(std::string_view keyword) const;
    std::vector<std::pair<std::string, std::vector<std::string>>> entries_;
};

}  // namespace qc::transport
