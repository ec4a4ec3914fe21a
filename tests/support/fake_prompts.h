#pragma once
// A scripted Prompts: answers come from queues in the order they were pushed,
// and everything asked is recorded for the test to check.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "common/prompts.h"

namespace qc::test {

class FakePrompts : public Prompts {
public:
    struct Asked {
        std::string kind;  // "message", "open", "openMany", "save", "char", "error", "certificate",
                           // "password", "dateTime"
        std::string title;
        std::string text;  // message text, proposed file name, font name or error text
        Icon icon = Icon::None;
        Buttons buttons = 0;
        std::string filter;
    };

    // Answers, consumed in order. A question with no answer left gets the
    // first of Cancel, No, Ok offered; a dialog with none left is cancelled.
    std::deque<Button> buttons;
    std::deque<std::optional<std::string>> files;
    std::deque<std::vector<std::string>> fileLists;
    std::deque<std::optional<std::string>> chars;
    std::deque<std::optional<std::string>> passwords;
    std::deque<std::optional<std::int64_t>> dateTimes;
    // Whether a certificate error box is answered with "Trust this certificate".
    std::deque<bool> trusts;

    std::vector<Asked> asked;
    std::vector<std::string> errors;
    // The fingerprints the certificate error boxes showed.
    std::vector<std::string> fingerprints;

    Button message(const std::string& title, const std::string& text, Icon icon, Buttons b) override;
    std::optional<std::string> openFile(const std::string& proposedName, const std::string& filter) override;
    std::vector<std::string> openFiles(const std::string& proposedName, const std::string& filter) override;
    std::optional<std::string> saveFile(const std::string& proposedName, const std::string& filter) override;
    std::optional<std::string> pickCharacter(const std::string& fontName) override;
    void showError(const std::string& message) override;
    bool certificateError(const std::string& message, const std::string& fingerprint) override;
    std::optional<std::string> password(const std::string& title, const std::string& text) override;
    // Recorded as "dateTime" with the proposed time as its text.
    std::optional<std::int64_t> dateTime(const std::string& title, const std::string& text,
                                         std::int64_t proposedMs) override;

    // The recorded message boxes only.
    std::vector<Asked> messages() const;
};

}  // namespace qc::test
