/*
 * Stands in for the dialogs in tests: each call first records what was asked, then takes its
 * answer from the front of a queue the test filled beforehand. Nothing waits for a person, and an
 * empty queue still gives an answer, that of a cancelled dialog or a cautious button. Error texts
 * and certificate fingerprints are also kept in lists of their own. Answers are used up as they
 * are given, so a test must push them in the order the code under test will ask.
 */
#include "support/fake_prompts.h"

namespace qc::test {
namespace {

// The next scripted answer; none left gives an empty one (a cancelled dialog).
template <class T>
T takeNext(std::deque<T>& answers) {
    // The empty value depends on the queue: no value for an optional, an empty list for files, and
    // false for a trust question, so a certificate is refused unless the test says otherwise.
    if (answers.empty()) return {};
    T answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

}  // namespace

Button FakePrompts::message(const std::string& title, const std::string& text, Icon icon, Buttons b) {
    asked.push_back({"message", title, text, icon, b, {}});
    // A scripted button is returned without checking that the box offered it.
    if (!buttons.empty()) return takeNext(buttons);
    // The least committing button offered wins: Ok with Cancel gives Cancel, Ok alone gives Ok. A
    // box with none of the three gives None.
    for (Button fallback : {Button::Cancel, Button::No, Button::Ok})
        if (b & static_cast<int>(fallback)) return fallback;
    return Button::None;
}

std::optional<std::string> FakePrompts::openFile(const std::string& proposedName, const std::string& filter) {
    asked.push_back({"open", "Select file to load from...", proposedName, Icon::None, 0, filter});
    // Shares its queue with saveFile, so a test that both opens and saves must push the names in
    // call order.
    return takeNext(files);
}

std::vector<std::string> FakePrompts::openFiles(const std::string& proposedName, const std::string& filter) {
    asked.push_back({"openMany", "Select file to load from...", proposedName, Icon::None, 0, filter});
    return takeNext(fileLists);
}

std::optional<std::string> FakePrompts::saveFile(const std::string& proposedName, const std::string& filter) {
    asked.push_back({"save", "Select file to save to...", proposedName, Icon::None, 0, filter});
    return takeNext(files);
}

std::optional<std::string> FakePrompts::pickCharacter(const std::string& fontName) {
    asked.push_back({"char", "Special characters", fontName, Icon::None, 0, {}});
    return takeNext(chars);
}

void FakePrompts::showError(const std::string& message) {
    asked.push_back({"error", "Quillcast", message, Icon::Error, static_cast<int>(Button::Ok), {}});
    errors.push_back(message);
}

bool FakePrompts::certificateError(const std::string& message, const std::string& fingerprint) {
    asked.push_back({"certificate", "Quillcast", message, Icon::Error, static_cast<int>(Button::Ok), {}});
    // Goes into the same list as showError's texts, while fingerprints grows only here; the two
    // lists therefore need not line up by index.
    errors.push_back(message);
    fingerprints.push_back(fingerprint);
    return takeNext(trusts);
}

std::optional<std::string> FakePrompts::password(const std::string& title, const std::string& text) {
    asked.push_back({"password", title, text, Icon::None, static_cast<int>(Button::Ok | Button::Cancel), {}});
    // A queued empty optional means cancelled, which differs from a queued empty string, an empty
    // password entered.
    return takeNext(passwords);
}

std::optional<std::int64_t> FakePrompts::dateTime(const std::string& title, const std::string& text,
                                                  std::int64_t proposedMs) {
    // The proposed time is appended to the text in milliseconds, so "Send at" with 5000 is
    // recorded as "Send at 5000".
    asked.push_back({"dateTime",
                     title,
                     text + " " + std::to_string(proposedMs),
                     Icon::None,
                     static_cast<int>(Button::Ok | Button::Cancel),
                     {}});
    return takeNext(dateTimes);
}

std::vector<FakePrompts::Asked> FakePrompts::messages() const {
    std::vector<Asked> out;
    // Returns copies in the order asked; error and certificate boxes have other kinds and are left
    // out.
    for (const auto& a : asked)
        if (a.kind == "message") out.push_back(a);
    return out;
}

}  // namespace qc::test
