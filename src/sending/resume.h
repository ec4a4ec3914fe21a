#pragma once
// At start-up: a journal left behind by a send job that did not end (the
// program was killed, the power failed) offers its remaining recipients back.
#include <optional>
#include <string>
#include <vector>

#include "common/prompts.h"
#include "sending/journal.h"

namespace qc::sending {

// The question a journal's state asks.
std::string resumeQuestion(const JournalState& state);

// Asks about the journal at path, when there is one, and sets its file aside
// as path + ".old" whatever the answer. Yes gives the journal's state: the
// remaining entries (the one whose mail was on the wire first) and those set
// aside as refused. No, a journal with nothing left to send and a journal
// that cannot be read (which gets a message) give nothing.
std::optional<JournalState> resumeInterruptedMailing(Prompts& prompts,
                                                     const std::string& path = kJournalName);

}  // namespace qc::sending
