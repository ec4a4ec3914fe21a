#pragma once
// One mailing as a person runs it: the whole main window on the offscreen
// platform with its group file, settings and message, every group entry
// added to the recipients, the chosen page in front, and the Send click timed
// until it returns with "Completed!".
#include <string>
#include <utility>

namespace qc::bench {

struct Mailing {
    int recipients = 1000;
    std::string server;        // "127.0.0.1:port"
    std::string settings;      // more lines for Quillcast.ini's [Send] section, each ending in CR LF
    std::string mailSettings;  // and for its [Mail] section
    long attachmentSize = 0;
    bool recipientsPageInFront = true;
    // The recipients opened as a recipient file instead of added from the
    // group list: a file may fill the list to its capacity.
    bool openRecipientFile = false;
    // The job keeps its journal Quillcast.qcj, as it does unless told otherwise.
    bool journal = true;
    // A data file of 20 columns, a row for each member, and a line of four of
    // its fields more in the body.
    bool fields = false;
    // The message written in Markdown (the same text, with a heading and a
    // bold word), so that each mail carries its HTML rendering too.
    bool markdown = false;
};

struct MailingResult {
    bool completed = false;
    double seconds = 0;
    long lastMailSize = 0;  // bytes of the last mail as it went over the wire
    long idleKb = 0;        // resident memory just before the click
    long peakAboveIdleKb = 0;
    double cpuSeconds = 0;  // of this process during the job, which other programs leave alone
};

// The 2 KB body with macros that every mailing sends.
std::string bodyOfAbout2Kb();
MailingResult runMailing(const Mailing& mailing);

// Two runs of a mailing added up.
struct MailingTotals {
    bool completed = true;  // both runs
    double seconds = 0;
    double cpuSeconds = 0;
};
// Runs mailing a and mailing b interleaved (support/interleave.h).
std::pair<MailingTotals, MailingTotals> runInterleaved(const Mailing& a, const Mailing& b);

}  // namespace qc::bench
