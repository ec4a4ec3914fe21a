#pragma once
// Every question, message box, file choice and error display the program
// shows goes through this interface. The application implements it with Qt's
// boxes and dialogs; tests hand in a scripted fake.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qc {

enum class Icon { None, Information, Warning, Error, Question };

enum class Button { None = 0, Ok = 1, Yes = 2, No = 4, Cancel = 8 };
using Buttons = int;  // Button values or-ed together
constexpr Buttons operator|(Button a, Button b) {
    return static_cast<int>(a) | static_cast<int>(b);
}
constexpr Buttons operator|(Buttons a, Button b) {
    return a | static_cast<int>(b);
}

class Prompts {
public:
    virtual ~Prompts() = default;

    // A modal message box; returns the button pressed.
    virtual Button message(const std::string& title, const std::string& text, Icon icon, Buttons buttons) = 0;
    // The open dialog ("Select file to load from..."): existing files only.
    // filter is in the form "Description|*.ext|All files|*.*".
    virtual std::optional<std::string> openFile(const std::string& proposedName,
                                                const std::string& filter) = 0;
    // The open dialog allowing several files at once.
    virtual std::vector<std::string> openFiles(const std::string& proposedName,
                                               const std::string& filter) = 0;
    // The save dialog ("Select file to save to..."): asks before replacing or
    // creating a file.
    virtual std::optional<std::string> saveFile(const std::string& proposedName,
                                                const std::string& filter) = 0;
    // The special character window, shown modally with the given font name;
    // the picked character (its UTF-8), or nothing when cancelled.
    virtual std::optional<std::string> pickCharacter(const std::string& fontName) = 0;
    // The unhandled-error display: a box titled "Quillcast" with the message.
    virtual void showError(const std::string& message) = 0;
    // The error display for a server certificate that did not pass: the box
    // titled "Quillcast" with the message and the certificate's SHA-256
    // fingerprint, offering "Trust this certificate" beside OK; true when the
    // person chose to trust it.
    virtual bool certificateError(const std::string& message, const std::string& fingerprint) = 0;
    // A date and time, proposed as given (milliseconds since 1970, local time
    // shown); the one chosen, or nothing when cancelled.
    virtual std::optional<std::int64_t> dateTime(const std::string& title, const std::string& text,
                                                 std::int64_t proposedMs) = 0;
    // A password dialog (what is typed is not shown); nothing when cancelled.
    virtual std::optional<std::string> password(const std::string& title, const std::string& text) = 0;
};

// The text the error display shows: a full stop is appended when the last
// character's code is above that of the full stop.
std::string errorDisplayText(const std::string& message);

}  // namespace qc
