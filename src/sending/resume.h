#pragma once
// At start-up: a journal left behind by a send job that did not end (the
// program was killed, the power failed, a mail was left in doubt) offers its
// remaining recipients back.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/prompts.h"
#include "sending/journal.h"

namespace qc::sending {

// The question a journal's state asks; digest is the message's now
// (messageDigest), and one that differs from the mailing's is said. A mailing
// set to start after nowMs (wall clock) asks whether to keep waiting.
std::string resumeQuestion(const JournalState& state, const std::string& digest = {}, std::int64_t nowMs = 0);
// The wall clock in milliseconds since 1970.
std::int64_t wallClockMs();
// The question about a mail that may have been delivered without the server
// saying so: Yes sends it again, No counts it as sent.
std::string inDoubtQuestion(const std::string& entry);
// Asks it (title "Warning"); true when the mail is to be sent again.
bool askSendAgain(Prompts& prompts, const std::string& entry, const std::string& note = {});
// The first name "path.1", "path.2" ... that no file has, for a journal set aside.
std::string setAsidePath(const std::string& path);

struct ResumedMailing : JournalState {
    // The mail in doubt that the person counted as sent: it is not among the
    // remaining entries, and the next job logs it.
    std::optional<std::string> countedSent;
};

// Asks about the journal at path, when there is one. No sets its file aside
// under a name of its own; Yes leaves it where it is (the job that continues
// the mailing writes its own over it) and gives the journal's state:
// the remaining entries and those set aside as refused; a mail in doubt is
// then asked about at once, and stays first (sent again) or is counted as
// sent. No, a journal with nothing left to send and a journal that cannot be
// read (which gets a message) give nothing. A mailing set for later keeps its
// start (startAt) while that lies after nowMs, and loses it once it has come.
std::optional<ResumedMailing> resumeInterruptedMailing(Prompts& prompts, const std::string& digest = {},
                                                       const std::string& path = kJournalName,
                                                       std::int64_t nowMs = wallClockMs());

}  // namespace qc::sending
