#pragma once
// The changed flags of the four documents and the refresh every command calls
// after it changed something. The application implements it; each area is
// handed a reference.

namespace qc {

constexpr int kListCapacity = 32677;

class DocumentState {
public:
    virtual ~DocumentState() = default;

    bool messageChange = false;
    bool configChange = false;
    bool groupChange = false;
    bool recipientChange = false;

    void setMessageChange() {
        messageChange = true;
        updateStatus();
    }
    void setConfigChange() {
        configChange = true;
        updateStatus();
    }
    void clearAll() { messageChange = configChange = groupChange = recipientChange = false; }

    // Recomputes the status texts and the enabled state of the document commands.
    virtual void updateStatus() = 0;
    // "System limitation." warning instead of going beyond kListCapacity.
    virtual void showListLimitMessage() = 0;
};

}  // namespace qc
