#pragma once
// The job journal "Quillcast.qcj": what a running send job still has to do,
// kept on disk so that a mailing survives the end of the program. It starts as
// a whole snapshot (written with a safe save), then grows by one short record
// before and after each mail; now and then it is rewritten as a fresh
// snapshot, so a mail costs the same however long the list is. A completed or
// stopped job removes it.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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
    int total = 0;  // recipient entries at the start of the job
    int sent = 0;   // mails that went out
    // In sending order; when onWire is set, the first one's mail had begun
    // and was not known to have gone out.
    std::vector<std::string> remaining;
    bool onWire = false;
    std::vector<Refusal> refused;
};

// A journal whose text does not follow the form.
class JournalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The journal's text as a whole snapshot of the state.
std::string formatJournal(const JournalState& state);
// Reads a journal's text: its snapshot, then every whole record after it (a
// record cut off by the end of the program is one that was not written).
// Throws JournalError when it is no journal.
JournalState parseJournal(std::string_view text);

class JobJournal {
public:
    explicit JobJournal(std::string path = kJournalName);
    ~JobJournal();
    JobJournal(const JobJournal&) = delete;
    JobJournal& operator=(const JobJournal&) = delete;

    // Where the next job's journal goes; an empty path keeps none.
    void setPath(std::string path) { path_ = std::move(path); }
    // Writes the snapshot of a new job, with the recipients an interrupted
    // job had set aside; throws FileError when it cannot.
    void start(const std::string& subject, std::vector<std::string> entries,
               std::vector<Refusal> refused = {});
    bool active() const { return active_; }
    // Before the mail to the first remaining entry. A record that cannot be
    // written, now or after an earlier mail, throws FileError here: no mail
    // goes out that the journal does not know of.
    void onWire();
    // The first remaining entry's mail went out, or it was refused. A failed
    // write is kept for the next onWire to report.
    void sent();
    void refused(const std::string& reply);
    // The job is complete or stopped: the file goes.
    void finish();

    // The state the file holds (a copy of the remaining entries).
    JournalState snapshot() const;

private:
    void append(std::string_view record, bool report);
    void rewrite();
    void closeFile();

    std::string path_;
    JournalState state_;  // without remaining entries: they are entries_ from next_ on
    std::vector<std::string> entries_;
    std::size_t next_ = 0;
    int fd_ = -1;
    bool active_ = false;
    bool broken_ = false;      // a record failed: the file no longer tells the truth until rewritten
    std::size_t records_ = 0;  // appended since the last snapshot
};

}  // namespace qc::sending
