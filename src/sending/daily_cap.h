#pragma once
// At most a given number of recipients in any 24 hours, as providers cap an
// account a day: counted over every mail of every job and every run of the
// program from this working folder, each mail's recipients as the provider
// counts them (one a RCPT TO). The count lives in Quillcast.qch, one line a
// mail ("<milliseconds since 1970> <recipients>"), appended as mails go and
// read back at the next start; lines older than a day are dropped.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace qc::sending {

constexpr const char* kHistoryName = "Quillcast.qch";

class DailyCap {
public:
    static constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

    // An empty path keeps no file (the history lives as long as the object).
    explicit DailyCap(std::string path = kHistoryName);
    ~DailyCap();
    DailyCap(const DailyCap&) = delete;
    DailyCap& operator=(const DailyCap&) = delete;

    // Reads the file: every whole line of the last day before nowMs; a torn or
    // garbled line is passed over. A missing file is an empty history.
    void load(std::int64_t nowMs);
    // perDay 0 or less: no cap.
    void setPerDay(long perDay) { perDay_ = perDay; }
    bool active() const { return perDay_ > 0; }

    // Recipients sent in the day before nowMs.
    long countInDay(std::int64_t nowMs) const;
    // When a mail to `recipients` recipients may go (wall-clock milliseconds);
    // nothing when it may go now. A mail to more recipients than the cap goes
    // once the day holds none.
    std::optional<std::int64_t> waitUntil(std::int64_t nowMs, long recipients) const;
    // A mail to `recipients` recipients went at nowMs: appended to the file,
    // synced when sync is set.
    // Returns false when the file could not be written; the count in memory
    // holds the mail either way.
    bool sent(std::int64_t nowMs, long recipients, bool sync = true);

private:
    void dropBefore(std::int64_t sinceMs);
    void rewrite();
    void closeFile();

    std::string path_;
    long perDay_ = 0;
    struct Entry {
        std::int64_t atMs;
        long recipients;
    };
    std::deque<Entry> entries_;  // the earliest first
    std::size_t linesInFile_ = 0;
    int fd_ = -1;  // the file, open for appending once a mail went
};

}  // namespace qc::sending
