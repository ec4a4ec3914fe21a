#include "message/message_file.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "common/files.h"
#include "common/ini_file.h"
#include "common/text.h"
#include "common/utf8.h"

namespace qc::message {
namespace {

constexpr const char* kMessage = "Message";
constexpr const char* kBody = "Body";
constexpr const char* kAttachments = "Attachments";
constexpr const char* kData = "Data";

std::vector<std::string> readLines(const IniFile& ini, const char* section, long count) {
    count = std::clamp(count, 0L, kMaxMessageCount);
    std::vector<std::string> lines(static_cast<std::size_t>(count));
    if (count == 0) return lines;
    // The first line of a key is the one that counts, as for any lookup.
    std::unordered_map<std::string, std::string> byKey;
    for (auto& [key, value] : ini.sectionValues(section)) byKey.emplace(std::move(key), std::move(value));
    for (long i = 0; i < count; ++i) {
        auto it = byKey.find(toDecimal(i));
        if (it != byKey.end()) lines[static_cast<std::size_t>(i)] = std::move(it->second);
    }
    return lines;
}

// A value stands on one line of the file: a line break inside it would cut it
// there and turn the rest into lines of their own (even a section header).
std::string oneLine(std::string value) {
    std::replace(value.begin(), value.end(), '\r', ' ');
    std::replace(value.begin(), value.end(), '\n', ' ');
    return value;
}

std::vector<std::pair<std::string, std::string>> indexed(const std::vector<std::string>& lines) {
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        out.emplace_back(toDecimal(static_cast<long long>(i)), oneLine(lines[i]));
    return out;
}

// A file read as Windows-1252 may name its attachments in other bytes than
// the ones read: an older file whose attachment's name on disk is those
// Windows-1252 bytes, or a file that held UTF-8 names beside Windows-1252 text.
// Where the name as read finds no file, the name's bytes are tried as they stand.
void findByStoredBytes(std::vector<std::string>& paths) {
    for (std::string& path : paths) {
        if (path.empty() || fileExists(path)) continue;
        auto bytes = utf8ToWindows1252(path);
        if (bytes && *bytes != path && fileExists(*bytes)) path = std::move(*bytes);
    }
}

}  // namespace

MessageDocument readMessageFile(const std::string& path) {
    const IniFile ini(path);
    MessageDocument doc;
    doc.subject = ini.readString(kMessage, "Subject", "");
    doc.body = readLines(ini, kBody, ini.readInteger(kMessage, "Body", 0));
    doc.attachments = readLines(ini, kAttachments, ini.readInteger(kMessage, "Attachments", 0));
    findByStoredBytes(doc.attachments);
    doc.dataFile = ini.readString(kData, "File", "");
    return doc;
}

void writeMessageFile(const std::string& path, const MessageDocument& document) {
    IniFile ini(path);
    ini.eraseSection(kBody);
    ini.eraseSection(kAttachments);
    ini.writeString(kMessage, "Subject", oneLine(document.subject));
    ini.writeInteger(kMessage, "Body", static_cast<long>(document.body.size()));
    ini.writeStrings(kBody, indexed(document.body));
    ini.writeInteger(kMessage, "Attachments", static_cast<long>(document.attachments.size()));
    ini.writeStrings(kAttachments, indexed(document.attachments));
    if (document.dataFile.empty())
        ini.eraseSection(kData);
    else
        ini.writeString(kData, "File", oneLine(document.dataFile));
    ini.save();
}

}  // namespace qc::message
