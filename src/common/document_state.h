#pragma once
// The changed flags of the four documents and the refresh every command calls
// after it changed something. The application implements it; each area is
// handed a reference.
#include <array>
#include <cstddef>

namespace qc {

constexpr int kListCapacity = 32677;

// The four documents a person can save.
enum class Document { Message, Config, Group, Recipients };

// What enables the document commands of the pages, taken once by each
// UpdateStatus and handed to every page's updateCommands.
struct CommandCounts {
    int attachments = 0;
    int recipients = 0;
    int group = 0;
    bool messageContent = false;  // the body has a line or the subject is not empty
    bool dataFile = false;        // the message has a data file
    bool configChanged = false;
};

class DocumentState {
public:
    virtual ~DocumentState() = default;

    // Whether the document changed since it was last saved or loaded as saved.
    bool changed(Document document) const { return changed_[index(document)]; }
    // Marks the document changed; the caller refreshes the status when it is done.
    void markChanged(Document document) { changed_[index(document)] = true; }
    // Marks the document saved: its file now holds what the page shows.
    void markSaved(Document document) { changed_[index(document)] = false; }
    // Every document unchanged, as after the start-up load.
    void markAllSaved() { changed_.fill(false); }

    // The change handlers of the message fields and of most settings controls:
    // mark the document changed and refresh the status.
    void SetMessageChange() {
        markChanged(Document::Message);
        UpdateStatus();
    }
    void SetConfigChange() {
        markChanged(Document::Config);
        UpdateStatus();
    }

    // Recomputes the status texts and the enabled state of the document commands.
    virtual void UpdateStatus() = 0;
    // "System limitation." warning instead of going beyond kListCapacity.
    virtual void ShowListLimitMessage() = 0;

private:
    static std::size_t index(Document document) { return static_cast<std::size_t>(document); }

    std::array<bool, 4> changed_{};
};

}  // namespace qc
