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

// A message file may name an attachment in other bytes than the ones read: an
// older file whose attachment's name on disk is its Windows-1252 bytes, or a
// file that held UTF-8 names beside Windows-1252 text. Where the name as read
// finds no file, the Windows-1252 bytes of the name are tried as they stand.
void findByStoredBytes(std::vector<std::string>& paths) {
    for (std::string& path : paths) {
        if (path.empty() || fileExists(path)) continue;
        auto bytes = utf8ToWindows1252(path);
        if (bytes && *bytes != path && fileExists(*bytes)) path = std::move(*bytes);
    }
}

// A file name (an attachment's, the data file's) that is not UTF-8 goes in as its Windows-1252 reading, so
// the file stays UTF-8 (and its other text reads as written); reading finds the file again by those bytes.
std::vector<std::string> storedPaths(std::vector<std::string> paths) {
    for (std::string& path : paths)
        if (!isValidUtf8(path)) path = windows1252ToUtf8(path);
    return paths;
}

}  // namespace

MessageDocument readMessageFile(const std::string& path) {
    const IniFile ini(path);
    MessageDocument doc;
    doc.subject = ini.readString(kMessage, "Subject", "");
    doc.body = readLines(ini, kBody, ini.readInteger(kMessage, "Body", 0));
    doc.attachments = readLines(ini, kAttachments, ini.readInteger(kMessage, "Attachments", 0));
    std::vector<std::string> data{ini.readString(kData, "File", "")};
    findByStoredBytes(doc.attachments);
    findByStoredBytes(data);
    doc.dataFile = std::move(data.front());
    // Any format this version does not know reads as plain text, which shows
    // the body exactly as written.
    if (ini.readInteger(kMessage, "Format", 0) == static_cast<long>(MessageFormat::Markdown))
        doc.format = MessageFormat::Markdown;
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
    ini.writeStrings(kAttachments, indexed(storedPaths(document.attachments)));
    if (document.format != MessageFormat::PlainText || ini.hasKey(kMessage, "Format"))
        ini.writeInteger(kMessage, "Format", static_cast<long>(document.format));
    if (document.dataFile.empty())
        ini.eraseSection(kData);
    else
        ini.writeString(kData, "File", oneLine(storedPaths({document.dataFile}).front()));
    ini.save();
}

}  // namespace qc::message
