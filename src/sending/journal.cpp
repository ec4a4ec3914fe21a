#include "sending/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "common/file_error.h"

namespace qc::sending {
namespace {

constexpr std::string_view kHeading = "Quillcast job journal";
// A fresh snapshot once the records since the last one outnumber the entries
// it would hold: the rewrite then costs no more per mail than the records did.
constexpr std::size_t kFewestRecordsBeforeRewrite = 4096;

// A value on one line of its own.
void addLine(std::string& out, char tag, std::string_view value) {
    out += tag;
    out += '\t';
    const std::size_t at = out.size();
    out += value;
    std::replace_if(
        out.begin() + static_cast<std::ptrdiff_t>(at), out.end(),
        [](char c) { return c == '\r' || c == '\n'; }, ' ');
    out += '\n';
}

// Writes all of data; false on a failure (errno tells which).
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The safe-save rule (a new file beside the old one, renamed over it), with
// the disk's writing started at once but not waited for: a killed program
// never leaves the file half written, and a job does not wait for the disk
// each time its journal is rewritten (that wait costs as much as dozens of
// mails).
void replaceFile(const std::string& path, std::string_view data) {
    const std::string temp = path + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw FileError::unableToWrite(path);
    bool ok = writeAll(fd, data);
    if (ok) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        throw FileError::unableToWrite(path);
    }
}

int number(std::string_view text) {
    int n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || n < 0) throw JournalError("bad number");
    return n;
}

}  // namespace

std::string formatJournal(const JournalState& state) {
    std::string out(kHeading);
    out += '\n';
    addLine(out, 'S', state.subject);
    addLine(out, 'T', std::to_string(state.total));
    addLine(out, 'N', std::to_string(state.sent));
    for (const std::string& entry : state.remaining) addLine(out, 'E', entry);
    for (const Refusal& r : state.refused) {
        addLine(out, 'X', r.entry);
        addLine(out, 'Y', r.reply);
    }
    if (state.onWire) out += "W\n";
    out += ".\n";
    return out;
}

JournalState parseJournal(std::string_view text) {
    JournalState state;
    std::size_t first = 0;  // the first remaining entry in state.remaining
    bool inSnapshot = true, heading = true;
    const auto takeFirst = [&]() -> std::string& {
        if (first >= state.remaining.size()) throw JournalError("no entry left");
        state.onWire = false;
        return state.remaining[first++];
    };
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) break;  // cut off: never written
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (heading) {
            if (line != kHeading) throw JournalError("no journal");
            heading = false;
            continue;
        }
        const char tag = line.empty() ? '\0' : line[0];
        const bool valued = line.size() >= 2 && line[1] == '\t';
        const std::string_view value = valued ? line.substr(2) : std::string_view();
        if (line == "W") {
            if (first >= state.remaining.size()) throw JournalError("no entry on the wire");
            state.onWire = true;
        } else if (inSnapshot && line == ".") {
            inSnapshot = false;
        } else if (inSnapshot && valued && tag == 'S') {
            state.subject = value;
        } else if (inSnapshot && valued && tag == 'T') {
            state.total = number(value);
        } else if (inSnapshot && valued && tag == 'N') {
            state.sent = number(value);
        } else if (inSnapshot && valued && tag == 'E') {
            state.remaining.emplace_back(value);
        } else if (inSnapshot && valued && tag == 'X') {
            state.refused.push_back({std::string(value), {}});
        } else if (inSnapshot && valued && tag == 'Y' && !state.refused.empty()) {
            state.refused.back().reply = value;
        } else if (!inSnapshot && line == "K") {
            takeFirst();
            ++state.sent;
        } else if (!inSnapshot && valued && tag == 'R') {
            std::string entry = std::move(takeFirst());
            state.refused.push_back({std::move(entry), std::string(value)});
        } else {
            throw JournalError("unknown record");
        }
    }
    if (heading || inSnapshot) throw JournalError("no whole snapshot");
    state.remaining.erase(state.remaining.begin(),
                          state.remaining.begin() + static_cast<std::ptrdiff_t>(first));
    return state;
}

JobJournal::JobJournal(std::string path) : path_(std::move(path)) {}

JobJournal::~JobJournal() {
    closeFile();
}

void JobJournal::start(const std::string& subject, std::vector<std::string> entries,
                       std::vector<Refusal> refused) {
    finish();
    if (path_.empty()) return;
    state_ = JournalState{};
    state_.subject = subject;
    state_.refused = std::move(refused);
    state_.total = static_cast<int>(entries.size());
    entries_ = std::move(entries);
    next_ = 0;
    rewrite();  // a journal that cannot be written leaves none active
    active_ = true;
}

JournalState JobJournal::snapshot() const {
    JournalState s = state_;
    s.remaining.assign(entries_.begin() + static_cast<std::ptrdiff_t>(next_), entries_.end());
    return s;
}

void JobJournal::onWire() {
    if (!active_) return;
    if (broken_ || records_ >= std::max(kFewestRecordsBeforeRewrite, entries_.size() - next_)) rewrite();
    state_.onWire = true;
    append("W\n", true);
}

void JobJournal::sent() {
    if (!active_ || next_ >= entries_.size()) return;
    ++next_;
    ++state_.sent;
    state_.onWire = false;
    append("K\n", false);
}

void JobJournal::refused(const std::string& reply) {
    if (!active_ || next_ >= entries_.size()) return;
    state_.refused.push_back({std::move(entries_[next_++]), reply});
    state_.onWire = false;
    std::string record;
    addLine(record, 'R', reply);
    append(record, false);
}

void JobJournal::finish() {
    closeFile();
    if (active_) ::unlink(path_.c_str());
    active_ = false;
    broken_ = false;
    entries_.clear();
    next_ = 0;
}

void JobJournal::append(std::string_view record, bool report) {
    if (!broken_) {
        if (fd_ < 0) fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ++records_;
        if (fd_ >= 0 && writeAll(fd_, record)) return;
        // A record cut short leaves the file's end unusable for the next one.
        broken_ = true;
        closeFile();
    }
    if (report) throw FileError::unableToWrite(path_);
}

void JobJournal::rewrite() {
    closeFile();
    replaceFile(path_, formatJournal(snapshot()));
    broken_ = false;
    records_ = 0;
}

void JobJournal::closeFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace qc::sending
