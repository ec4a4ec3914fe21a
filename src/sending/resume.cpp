/*
 * Decides at start-up what becomes of a journal found on disk. The file is read and the person is
 * asked; its state is then either handed on for the next job, or the file is renamed out of the
 * way. The questions go out through Prompts, and nothing here sends a mail. The clock comes in as
 * nowMs, and one call works with that same value throughout.
 */
#include "sending/resume.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "common/files.h"
#include "sending/message_digest.h"
#include "sending/send_progress.h"

namespace qc::sending {

std::int64_t wallClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string resumeQuestion(const JournalState& state, const std::string& digest, std::int64_t nowMs) {
    // The number offered is the length of the remaining list, not total minus sent, so it matches
    // the entries handed back.
    std::string text =
        state.startAt > nowMs
            ? "A mailing is set to start at " + startTimeText(state.startAt, nowMs) + ". Keep waiting?"
            : "A mailing was interrupted: " + std::to_string(state.sent) + " of " +
                  std::to_string(state.total) + " mails were sent. Put the " +
                  std::to_string(state.remaining.size()) +
                  (state.remaining.size() == 1 ? " remaining recipient" : " remaining recipients") +
                  " into the recipient list?";
    // An empty digest on either side leaves nothing to compare, so the note is left out.
    if (!state.digest.empty() && !digest.empty() && digest != state.digest)
        text += "\n" + messageChangedNote(state.subject);
    return text;
}

std::string inDoubtQuestion(const std::string& entry) {
    return "The mail to " + entry +
           " may have been delivered: the connection ended before the server confirmed it. Send it again?";
}

bool askSendAgain(Prompts& prompts, const std::string& entry, const std::string& note) {
    const std::string text = inDoubtQuestion(entry) + (note.empty() ? "" : "\n" + note);
    // Any answer but Yes counts as No, so the mail is not sent twice without consent.
    return prompts.message("Warning", text, Icon::Warning, Button::Yes | Button::No) == Button::Yes;
}

std::string setAsidePath(const std::string& path) {
    // With path.1 and path.2 present this gives path.3. A free name matters because a rename may
    // replace an existing file, and with it an earlier journal.
    for (int n = 1;; ++n) {
        std::string candidate = path + "." + std::to_string(n);
        if (!fileExists(candidate)) return candidate;
    }
}

std::optional<ResumedMailing> resumeInterruptedMailing(Prompts& prompts, const std::string& digest,
                                                       const std::string& path, std::int64_t nowMs) {
    if (!fileExists(path)) return std::nullopt;
    const std::string aside = setAsidePath(path);
    const auto setAside = [&] { std::rename(path.c_str(), aside.c_str()); };
    const std::optional<std::string> text = tryReadFile(path);
    ResumedMailing resumed;
    try {
        // Thrown so that a file that cannot be opened takes the same way out as one that cannot be
        // parsed.
        if (!text) throw JournalError("cannot be opened");
        // Fills the base part alone; countedSent stays empty until the question below is answered.
        static_cast<JournalState&>(resumed) = parseJournal(*text);
    } catch (const JournalError&) {
        setAside();
        prompts.message("Warning",
                        "The journal of an interrupted mailing cannot be read. It is kept as " + aside + ".",
                        Icon::Warning, static_cast<Buttons>(Button::Ok));
        return std::nullopt;
    }
    // Every recipient had its mail; only the backup copy was still to go.
    if (resumed.remaining.empty()) {
        setAside();
        return std::nullopt;
    }
    const Button answer = prompts.message("Warning", resumeQuestion(resumed, digest, nowMs), Icon::Warning,
                                          Button::Yes | Button::No);
    if (resumed.startAt <= nowMs) resumed.startAt = 0;
    // A No sets the journal aside, so that it is offered back once. A Yes
    // leaves it in place until the job that continues the mailing writes its
    // own: a program ended before that Send offers it again at its next start.
    if (answer != Button::Yes) {
        setAside();
        return std::nullopt;
    }
    // The exchange clears the mark whichever way the answer goes. front() needs an entry, which
    // the check for an empty list above ensures.
    if (std::exchange(resumed.inDoubt, false) && !askSendAgain(prompts, resumed.remaining.front())) {
        // Copied before the erase destroys it. With 3 sent and 7 remaining, a No leaves 4 and 6.
        resumed.countedSent = resumed.remaining.front();
        resumed.remaining.erase(resumed.remaining.begin());
        ++resumed.sent;
    }
    return resumed;
}

}  // namespace qc::sending
