#pragma once
// The job journal "Quillcast.qcj": what a running send job still has to do,
// kept on disk so that a mailing survives the end of the program and a power
// cut. It starts as a whole snapshot, then grows by one short record before
// and after each mail; now and then it is rewritten as a fresh snapshot, so a
// mail costs the same however long the list is. A completed or stopped job
// removes it; one that leaves a mail in doubt keeps it.
//
// What lasts a power cut: a new snapshot is synced, renamed over the old
// file and its folder synced; the record "about to send" is synced before a
// mail's data goes out, and with it the record after the mail before
// ("sent"), so a job pays one sync a mail. A record lost with the power is
// never one that lets a mail go twice by itself: a lost "sent" leaves that
// mail in doubt, for the person to decide, and a lost "about to send" is one
// whose data never began. A mail begun behind the one before has its "about
// to send" written with that one's "sent", and synced while its envelope is
// on the wire, so that the sync does not wait on the network nor it on the
// sync.
//
// The file's length is kept at a whole number of blocks, the text's last
// one filled up with zero bytes, written and synced with the snapshot or
// with the record that goes past them; records are written over the zeros.
// Most records then leave the file's size as it was, so their sync writes
// the record alone and not the file's size as well. The text ends at its
// first zero byte.
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sending/journal_files.h"

namespace qc::sending {

constexpr const char* kJournalName = "Quillcast.qcj";

struct Refusal {
    std::string entry;
    std::string reply;
    bool operator==(const Refusal&) const = default;
};

// What a journal tells of the job it followed.
struct JournalState {
    std::string subject;
    // Of the message the job sent (messageDigest), to tell whether it changed since.
    std::string digest;
    int total = 0;  // recipient entries at the start of the job
    int sent = 0;   // mails that went out
    // In sending order; when inDoubt is set, the first one's data had begun
    // and its mail may have been delivered.
    std::vector<std::string> remaining;
    bool inDoubt = false;
    std::vector<Refusal> refused;
    // A mailing set for later: its start (milliseconds since 1970); 0 for none.
    std::int64_t startAt = 0;
};

// A journal without a whole snapshot.
class JournalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The journal's text as a whole snapshot of the state.
std::string formatJournal(const JournalState& state);
// Reads a journal's text: its snapshot, then its records up to the last whole
// one (a record torn or garbled by the end of the program or of the power is
// one that was not written, and so is all after it). Throws JournalError when
// there is no whole snapshot.
JournalState parseJournal(std::string_view text);

class JobJournal {
public:
    explicit JobJournal(std::string path = kJournalName, JournalFiles& files = systemJournalFiles());
    ~JobJournal();
    JobJournal(const JobJournal&) = delete;
    JobJournal& operator=(const JobJournal&) = delete;

    // Where the next job's journal goes; an empty path keeps none.
    void setPath(std::string path) { path_ = std::move(path); }
    // Records after which the snapshot is rewritten at the latest, once they
    // also outnumber the entries left.
    void setRewriteAfter(std::size_t records) { rewriteAfter_ = records; }
    // The block whose multiple the file's length is kept at.
    void setBlock(std::size_t bytes) { block_ = bytes; }
    // Writes the snapshot of a new job, with the recipients an interrupted
    // job had set aside; throws FileError when it cannot.
    void start(const std::string& subject, std::vector<std::string> entries,
               std::vector<Refusal> refused = {}, std::string digest = {}, std::int64_t startAt = 0);
    bool active() const;
    // Before the mail to the first remaining entry: a record that could not
    // be written after an earlier mail throws FileError here, unless a fresh
    // snapshot can be, and the snapshot is rewritten when due.
    void beforeMail();
    // Any thread: the first remaining entry's data is about to go out. On
    // disk, with every record before it, when this returns; FileError when
    // it cannot be, and then the data must not go.
    void dataBegins();
    // The first remaining entry's data may begin from now on (a mail begun
    // behind the one before, let go on): its "about to send" is written
    // now, and made to last by the next sync, or by dataBegins should that
    // come first.
    void dataMayBegin();
    // The first remaining entry's mail went out, or it was refused. A failed
    // write is kept for the next beforeMail to report.
    void sent();
    void refused(const std::string& reply);
    // The mail whose data began did not go (it failed before its end was
    // sent), or, synced, the person chose to send a mail in doubt again.
    void notSent(bool sync = false);
    // Makes the records written so far last (a job that pauses or halts,
    // or the one of a mail begun behind another); nothing when they do.
    void sync();
    // The job is complete or stopped: the file goes.
    void finish();
    // The job ended with a mail in doubt: the file stays for the next start.
    void keep();

    // The state the file holds (a copy of the remaining entries).
    JournalState snapshot() const;

private:
    void append(std::string_view record, bool report, bool sync);
    // Text ending at offset, filled up with zeros to the end of its block.
    void fillBlock(std::string& text, std::uint64_t offset) const;
    // False, and the file broken, when the records written could not be made to last.
    bool syncLocked();
    void rewrite();
    void closeFile();

    // The mail worker writes dataBegins, the window's thread the rest.
    mutable std::mutex lock_;
    std::string path_;
    JournalFiles& files_;
    JournalState state_;  // without remaining entries: they are entries_ from next_ on
    std::vector<std::string> entries_;
    std::size_t next_ = 0;
    int fd_ = -1;
    bool active_ = false;
    bool broken_ = false;      // a record failed: the file no longer tells the truth until rewritten
    std::size_t records_ = 0;  // appended since the last snapshot
    bool unsynced_ = false;    // records appended since the last sync
    std::size_t rewriteAfter_ = 4096;
    std::size_t block_ = 4096;
    std::uint64_t end_ = 0;     // of the text: where the next record goes
    std::uint64_t length_ = 0;  // of the file, zeros after the text
};

}  // namespace qc::sending
