/*
 * Parses the lines of an EHLO reply into an ordered list of keywords with their parameters and
 * answers lookups in it. Each read replaces the previous list. Keywords are stored in upper case,
 * and find upper-cases what it is asked for, so both sides match.
 */
#include "transport/smtp_extensions.h"

#include <algorithm>

#include "transport/ip_misc.h"

namespace qc::transport {

namespace {

std::vector<std::string> wordsOf(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (true) {
        i = line.find_first_not_of(" \t", i);
        if (i == std::string_view::npos) return words;
        // The last word has no blank after it: npos is cut to the line's length, and the next
        // search then ends the loop.
        const std::size_t end = std::min(line.find_first_of(" \t", i), line.size());
        words.emplace_back(line.substr(i, end - i));
        i = end;
    }
}

}  // namespace

void SmtpExtensions::read(const std::vector<std::string>& lines) {
    entries_.clear();
    for (const auto& line : lines) {
        std::vector<std::string> words = wordsOf(line);
        if (words.empty()) continue;
        std::string keyword = asciiUpper(words.front());
        words.erase(words.begin());
        // "AUTH=LOGIN PLAIN", the form before the standard, names the same
        // methods as "AUTH LOGIN PLAIN"; a server may announce both.
        if (keyword.starts_with("AUTH=")) {
            // The first method was upper-cased with the keyword: "AUTH=login plain" gives LOGIN,
            // plain. A bare "AUTH=" adds none.
            if (keyword.size() > 5) words.insert(words.begin(), keyword.substr(5));
            keyword = "AUTH";
        }
        const auto known = std::find_if(entries_.begin(), entries_.end(),
                                        [&](const auto& entry) { return entry.first == keyword; });
        // A repeated keyword extends its first entry: "AUTH PLAIN LOGIN", then "AUTH=LOGIN
        // XOAUTH2", gives PLAIN, LOGIN, XOAUTH2. Words compare with letter case.
        if (known != entries_.end()) {
            for (auto& word : words)
                if (std::find(known->second.begin(), known->second.end(), word) == known->second.end())
                    known->second.push_back(std::move(word));
            continue;
        }
        entries_.emplace_back(std::move(keyword), std::move(words));
    }
}

// The pointer leads into entries_, so it holds only until the next read or clear.
const std::vector<std::string>* SmtpExtensions::find(std::string_view keyword) const {
    const std::string wanted = asciiUpper(keyword);
    for (const auto& [name, parameters] : entries_)
        if (name == wanted) return &parameters;
    return nullptr;
}

bool SmtpExtensions::has(std::string_view keyword) const {
    return find(keyword) != nullptr;
}

std::vector<std::string> SmtpExtensions::parameters(std::string_view keyword) const {
    const auto* parameters = find(keyword);
    return parameters ? *parameters : std::vector<std::string>{};
}

std::vector<std::string> SmtpExtensions::keywords() const {
    std::vector<std::string> keywords;
    for (const auto& entry : entries_) keywords.push_back(entry.first);
    return keywords;
}

}  // namespace qc::transport
