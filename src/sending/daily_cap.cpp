#include "sending/daily_cap.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>

#include "common/file_error.h"
#include "common/files.h"

namespace qc::sending {

namespace {

bool parseLine(std::string_view line, std::int64_t& atMs, long& recipients) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return false;
    const char* begin = line.data();
    const auto [endTime, timeError] = std::from_chars(begin, begin + blank, atMs);
    const auto [endCount, countError] = std::from_chars(begin + blank + 1, begin + line.size(), recipients);
    return timeError == std::errc() && endTime == begin + blank && countError == std::errc() &&
           endCount == begin + line.size() && recipients > 0;
}

std::string lineOf(std::int64_t atMs, long recipients) {
    return std::to_string(atMs) + " " + std::to_string(recipients) + "\n";
}

}  // namespace

DailyCap::DailyCap(std::string path) : path_(std::move(path)) {}

DailyCap::~DailyCap() {
    closeFile();
}

void DailyCap::closeFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void DailyCap::load(std::int64_t nowMs) {
    // The file may be written anew below: the next mail appends to that one.
    closeFile();
    entries_.clear();
    linesInFile_ = 0;
    if (path_.empty()) return;
    std::ifstream in(path_, std::ios::binary);
    std::string line;
    // Only a line that ends in its line break is whole: the last one may
    // have been cut off by the end of the program.
    while (std::getline(in, line)) {
        if (in.eof()) break;
        ++linesInFile_;
        std::int64_t atMs = 0;
        long recipients = 0;
        if (!parseLine(line, atMs, recipients) || atMs <= nowMs - kDayMs || atMs > nowMs + kDayMs) continue;
        entries_.push_back({atMs, recipients});
    }
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.atMs < b.atMs; });
    // A file mostly of old lines is written anew with the day's alone.
    if (linesInFile_ > 2 * entries_.size() + 16) rewrite();
}

void DailyCap::dropBefore(std::int64_t sinceMs) {
    while (!entries_.empty() && entries_.front().atMs <= sinceMs) {
        entries_.pop_front();
    }
}

long DailyCap::countInDay(std::int64_t nowMs) const {
    long count = 0;
    for (const Entry& e : entries_)
        if (e.atMs > nowMs - kDayMs) count += e.recipients;
    return count;
}

std::optional<std::int64_t> DailyCap::waitUntil(std::int64_t nowMs, long recipients) const {
    if (!active()) return std::nullopt;
    long count = countInDay(nowMs);
    if (count + recipients <= perDay_ || count == 0) return std::nullopt;
    // The mail may go once enough of the day's earliest mails are a day old.
    for (const Entry& e : entries_) {
        if (e.atMs <= nowMs - kDayMs) continue;
        count -= e.recipients;
        if (count + recipients <= perDay_ || count == 0) return e.atMs + kDayMs;
    }
    return std::nullopt;
}

bool DailyCap::sent(std::int64_t nowMs, long recipients, bool sync) {
    if (recipients <= 0) return true;
    dropBefore(nowMs - kDayMs);
    entries_.push_back({nowMs, recipients});
    if (path_.empty()) return true;
    // Opened once for the mails of a job, not once a mail.
    if (fd_ < 0) fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;
    const std::string line = lineOf(nowMs, recipients);
    bool ok = ::write(fd_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (ok && sync) ok = ::fdatasync(fd_) == 0;
    ++linesInFile_;
    return ok;
}

void DailyCap::rewrite() {
    std::string text;
    for (const Entry& e : entries_) text += lineOf(e.atMs, e.recipients);
    try {
        writeFileSafely(path_, text);
        linesInFile_ = entries_.size();
    } catch (const FileError&) {
        // The old file stays whole, and is tried again at the next start.
    }
}

}  // namespace qc::sending
