/*
 * Turns a leftover journal into a state to resume from, or into nothing. Once the file is found,
 * every way out renames it first, so the next start does not meet it under the same name.
 */
#include "sending/resume.h"

#include <cstdio>

#include "common/files.h"

namespace qc::sending {

std::string resumeQuestion(const JournalState& state) {
    std::string text = "A mailing was interrupted: " + std::to_string(state.sent) + " of " +
                       std::to_string(state.total) + " mails were sent. Put the " +
                       std::to_string(state.remaining.size()) +
                       " remaining recipients into the recipient list?";
    // The first remaining entry is the one whose mail was on the wire, so it is counted among the
    // remaining and named as doubtful too; the emptiness check guards front().
    if (state.onWire && !state.remaining.empty())
        text += "\nThe mail to " + state.remaining.front() + " may have been sent.";
    return text;
}

std::optional<JournalState> resumeInterruptedMailing(Prompts& prompts, const std::string& path) {
    if (!fileExists(path)) return std::nullopt;
    const std::string old = path + ".old";
    // On POSIX systems the rename replaces an earlier ".old" file, so at most one is kept.
    const auto setAside = [&] { std::rename(path.c_str(), old.c_str()); };
    const std::optional<std::string> text = tryReadFile(path);
    JournalState state;
    try {
        // Thrown so that a file that cannot be read takes the same way out as one that cannot be
        // parsed.
        if (!text) throw JournalError("cannot be opened");
        state = parseJournal(*text);
    } catch (const JournalError&) {
        setAside();
        prompts.message("Warning",
                        "The journal of an interrupted mailing cannot be read. It is kept as " + old + ".",
                        Icon::Warning, static_cast<Buttons>(Button::Ok));
        return std::nullopt;
    }
    // Every recipient had its mail; only the backup copy was still to go.
    if (state.remaining.empty()) {
        setAside();
        return std::nullopt;
    }
    const Button answer =
        prompts.message("Warning", resumeQuestion(state), Icon::Warning, Button::Yes | Button::No);
    // Set aside once answered, so that a journal is offered back once.
    setAside();
    if (answer != Button::Yes) return std::nullopt;
    return state;
}

}  // namespace qc::sending
