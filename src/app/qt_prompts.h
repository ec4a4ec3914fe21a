#pragma once
// The Qt side of Prompts: message boxes, the shared open and save dialogs, the
// special character window and the unhandled-error display.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "common/prompts.h"

namespace qc::app {

class QtPrompts : public Prompts {
public:
    using CharPicker = std::function<std::optional<std::string>(const std::string& fontName)>;

    void setParent(QWidget* parent) { parent_ = parent; }
    void setCharPicker(CharPicker picker) { picker_ = std::move(picker); }

    Button message(const std::string& title, const std::string& text, Icon icon, Buttons buttons) override;
    std::optional<std::string> openFile(const std::string& proposedName, const std::string& filter) override;
    std::vector<std::string> openFiles(const std::string& proposedName, const std::string& filter) override;
    std::optional<std::string> saveFile(const std::string& proposedName, const std::string& filter) override;
    std::optional<std::string> pickCharacter(const std::string& fontName) override;
    void showError(const std::string& message) override;
    bool certificateError(const std::string& message, const std::string& fingerprint) override;
    std::optional<std::string> password(const std::string& title, const std::string& text) override;
    std::optional<std::int64_t> dateTime(const std::string& title, const std::string& text,
                                         std::int64_t proposedMs) override;

private:
    // The window a box or dialog belongs to.
    QWidget* owner() const;
    std::vector<std::string> runOpenDialog(const std::string& proposedName, const std::string& filter,
                                           bool several);

    // The main window goes before the program entry shows a start-up error.
    QPointer<QWidget> parent_;
    CharPicker picker_;
};

// "Groups|*.qcg|All files|*.*" as Qt's "Groups (*.qcg);;All files (*)".
QString qtFilter(const std::string& filter);

}  // namespace qc::app
