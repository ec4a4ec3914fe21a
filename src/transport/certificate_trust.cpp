#include "transport/certificate_trust.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "transport/file_error.h"
#include "transport/ip_misc.h"

namespace qc::transport {
namespace {

// The server and fingerprint of a line; nothing for an empty or malformed one.
std::optional<std::pair<std::string, std::string>> entryOf(const std::string& line) {
    std::istringstream words(line);
    std::string server, fingerprint, rest;
    if (!(words >> server >> fingerprint) || (words >> rest)) return std::nullopt;
    return std::make_pair(asciiLower(server), fingerprint);
}

std::vector<std::string> linesOf(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string digits(const std::string& fingerprint) {
    std::string out;
    for (char c : fingerprint)
        if (c != ':') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool sameFingerprint(const std::string& a, const std::string& b) {
    return !digits(a).empty() && digits(a) == digits(b);
}

std::optional<std::string> trustedFingerprint(const std::string& file, const std::string& server) {
    if (file.empty()) return std::nullopt;
    const std::string wanted = asciiLower(server);
    std::optional<std::string> found;
    for (const std::string& line : linesOf(file))
        if (const auto entry = entryOf(line); entry && entry->first == wanted) found = entry->second;
    return found;
}

void trustCertificate(const std::string& file, const std::string& server, const std::string& fingerprint) {
    const std::string key = asciiLower(server);
    std::string text;
    for (const std::string& line : linesOf(file)) {
        const auto entry = entryOf(line);
        if (!entry || entry->first != key) text += line + "\n";
    }
    text += key + " " + fingerprint + "\n";
    const std::string temporary = file + ".new";
    const auto failed = [&] {
        ::unlink(temporary.c_str());
        return EFileError("Unable to write to " + file);
    };
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) throw failed();
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(out, text.data() + written, text.size() - written);
        if (count <= 0) {
            ::close(out);
            throw failed();
        }
        written += static_cast<std::size_t>(count);
    }
    const bool synced = ::fsync(out) == 0;
    if (::close(out) != 0 || !synced || std::rename(temporary.c_str(), file.c_str()) != 0) throw failed();
}

}  // namespace qc::transport
