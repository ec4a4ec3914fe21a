#include "sending/journal.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "common/file_error.h"

namespace qc::sending {
namespace {

constexpr std::string_view kHeading = "Quillcast job journal";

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

std::optional<int> number(std::string_view text) {
    int n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || n < 0) return std::nullopt;
    return n;
}

}  // namespace

std::string formatJournal(const JournalState& state) {
    std::string out(kHeading);
    out += '\n';
    addLine(out, 'S', state.subject);
    if (!state.digest.empty()) addLine(out, 'H', state.digest);
    if (state.startAt != 0) addLine(out, 'A', std::to_string(state.startAt));
    addLine(out, 'T', std::to_string(state.total));
    addLine(out, 'N', std::to_string(state.sent));
    for (const std::string& entry : state.remaining) addLine(out, 'E', entry);
    for (const Refusal& r : state.refused) {
        addLine(out, 'X', r.entry);
        addLine(out, 'Y', r.reply);
    }
    if (state.inDoubt) out += "D\n";
    out += ".\n";
    return out;
}

JournalState parseJournal(std::string_view text) {
    text = text.substr(0, text.find('\0'));  // the zeros the records go over
    JournalState state;
    std::size_t first = 0;  // the first remaining entry in state.remaining
    bool inSnapshot = true, heading = true;
    const auto readRecord = [&](std::string_view line) {
        const bool left = first < state.remaining.size();
        if (line == "D" && left) {
            state.inDoubt = true;
        } else if (line == "U" && left) {
            state.inDoubt = false;
        } else if (line == "K" && left) {
            state.inDoubt = false;
            ++first;
            ++state.sent;
        } else if (line.size() >= 2 && line.substr(0, 2) == "R\t" && left) {
            state.inDoubt = false;
            state.refused.push_back({std::move(state.remaining[first++]), std::string(line.substr(2))});
        } else {
            return false;
        }
        return true;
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
        if (!inSnapshot) {
            // Torn or garbled: nothing from here on was written whole.
            if (!readRecord(line)) break;
            continue;
        }
        const char tag = line.empty() ? '\0' : line[0];
        const bool valued = line.size() >= 2 && line[1] == '\t';
        const std::string_view value = valued ? line.substr(2) : std::string_view();
        std::optional<int> n;
        if (line == "D" && !state.remaining.empty()) {
            state.inDoubt = true;
        } else if (line == ".") {
            inSnapshot = false;
        } else if (valued && tag == 'S') {
            state.subject = value;
        } else if (valued && tag == 'H') {
            state.digest = value;
        } else if (valued && tag == 'A' &&
                   std::from_chars(value.data(), value.data() + value.size(), state.startAt).ec ==
                       std::errc()) {
        } else if (valued && tag == 'T' && (n = number(value))) {
            state.total = *n;
        } else if (valued && tag == 'N' && (n = number(value))) {
            state.sent = *n;
        } else if (valued && tag == 'E') {
            state.remaining.emplace_back(value);
        } else if (valued && tag == 'X') {
            state.refused.push_back({std::string(value), {}});
        } else if (valued && tag == 'Y' && !state.refused.empty()) {
            state.refused.back().reply = value;
        } else {
            throw JournalError("no whole snapshot");
        }
    }
    if (heading || inSnapshot) throw JournalError("no whole snapshot");
    state.remaining.erase(state.remaining.begin(),
                          state.remaining.begin() + static_cast<std::ptrdiff_t>(first));
    return state;
}

JobJournal::JobJournal(std::string path, JournalFiles& files) : path_(std::move(path)), files_(files) {}

JobJournal::~JobJournal() {
    closeFile();
}

bool JobJournal::active() const {
    const std::lock_guard guard(lock_);
    return active_;
}

void JobJournal::start(const std::string& subject, std::vector<std::string> entries,
                       std::vector<Refusal> refused, std::string digest, std::int64_t startAt) {
    finish();
    const std::lock_guard guard(lock_);
    if (path_.empty()) return;
    state_ = JournalState{};
    state_.subject = subject;
    state_.digest = std::move(digest);
    state_.startAt = startAt;
    state_.refused = std::move(refused);
    state_.total = static_cast<int>(entries.size());
    entries_ = std::move(entries);
    next_ = 0;
    rewrite();  // a journal that cannot be written leaves none active
    active_ = true;
}

JournalState JobJournal::snapshot() const {
    const std::lock_guard guard(lock_);
    JournalState s = state_;
    s.remaining.assign(entries_.begin() + static_cast<std::ptrdiff_t>(next_), entries_.end());
    return s;
}

void JobJournal::beforeMail() {
    const std::lock_guard guard(lock_);
    if (!active_) return;
    if (broken_ || records_ >= std::max(rewriteAfter_, entries_.size() - next_)) rewrite();
}

void JobJournal::dataBegins() {
    const std::lock_guard guard(lock_);
    if (!active_ || next_ >= entries_.size()) return;
    if (!state_.inDoubt) {
        state_.inDoubt = true;
        append("D\n", true, true);
        return;
    }
    // Written as the mail was let go on: on disk once the sync begun then is done.
    if (!syncLocked()) throw FileError::unableToWrite(path_);
}

void JobJournal::dataMayBegin() {
    const std::lock_guard guard(lock_);
    if (!active_ || next_ >= entries_.size() || state_.inDoubt) return;
    state_.inDoubt = true;
    append("D\n", false, false);
}

void JobJournal::sent() {
    const std::lock_guard guard(lock_);
    if (!active_ || next_ >= entries_.size()) return;
    ++next_;
    ++state_.sent;
    state_.inDoubt = false;
    append("K\n", false, false);
}

void JobJournal::refused(const std::string& reply) {
    const std::lock_guard guard(lock_);
    if (!active_ || next_ >= entries_.size()) return;
    state_.refused.push_back({std::move(entries_[next_++]), reply});
    state_.inDoubt = false;
    std::string record;
    addLine(record, 'R', reply);
    append(record, false, false);
}

void JobJournal::notSent(bool sync) {
    const std::lock_guard guard(lock_);
    if (!active_ || !state_.inDoubt) return;
    state_.inDoubt = false;
    append("U\n", false, sync);
}

void JobJournal::sync() {
    const std::lock_guard guard(lock_);
    syncLocked();
}

bool JobJournal::syncLocked() {
    if (!active_ || broken_) return !broken_;
    if (!unsynced_ || fd_ < 0) return true;
    if (files_.dataSync(fd_)) {
        unsynced_ = false;
        return true;
    }
    broken_ = true;
    closeFile();
    return false;
}

void JobJournal::finish() {
    const std::lock_guard guard(lock_);
    closeFile();
    if (active_) files_.remove(path_);
    active_ = false;
    broken_ = false;
    entries_.clear();
    next_ = 0;
}

void JobJournal::keep() {
    const std::lock_guard guard(lock_);
    syncLocked();
    closeFile();
    active_ = false;
    broken_ = false;
    entries_.clear();
    next_ = 0;
}

void JobJournal::append(std::string_view record, bool report, bool sync) {
    if (!broken_) {
        if (fd_ < 0) fd_ = files_.openWrite(path_);
        ++records_;
        unsynced_ = true;
        // Past the zeros, the record fills up its block with more of them.
        const std::size_t size = record.size();
        std::string withZeros;
        if (end_ + size > length_) {
            withZeros.assign(record);
            fillBlock(withZeros, end_ + size);
            record = withZeros;
        }
        if (fd_ >= 0 && files_.writeAt(fd_, end_, record) && (!sync || files_.dataSync(fd_))) {
            unsynced_ = !sync;
            length_ = std::max(length_, end_ + record.size());
            end_ += size;
            return;
        }
        // A record cut short leaves the file's end unusable for the next one.
        broken_ = true;
        closeFile();
    }
    if (report) throw FileError::unableToWrite(path_);
}

void JobJournal::fillBlock(std::string& text, std::uint64_t offset) const {
    const std::uint64_t past = offset % block_;
    if (past != 0) text.append(block_ - past, '\0');
}

// The safe-save rule, made to last: the new file is on disk before it is
// renamed over the old one, and the rename before anything follows it.
void JobJournal::rewrite() {
    closeFile();
    const std::string temp = path_ + ".new";
    JournalState state = state_;
    state.remaining.assign(entries_.begin() + static_cast<std::ptrdiff_t>(next_), entries_.end());
    std::string data = formatJournal(state);
    const std::size_t text = data.size();
    fillBlock(data, text);
    const int fd = files_.create(temp);
    if (fd < 0) throw FileError::unableToWrite(path_);
    bool ok = files_.writeAt(fd, 0, data) && files_.dataSync(fd);
    ok = files_.close(fd) && ok;
    if (!ok || !files_.rename(temp, path_)) {
        files_.remove(temp);
        throw FileError::unableToWrite(path_);
    }
    if (!files_.syncFolder(path_)) throw FileError::unableToWrite(path_);
    broken_ = false;
    unsynced_ = false;
    records_ = 0;
    end_ = text;
    length_ = data.size();
}

void JobJournal::closeFile() {
    if (fd_ >= 0) files_.close(fd_);
    fd_ = -1;
}

}  // namespace qc::sending
