#pragma once
#include <QApplication>

#include "common/prompts.h"

namespace qc::app {

// The application object: every error that escapes a handler ends that
// handler and is shown in the box titled "Quillcast"; the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    void setPrompts(Prompts* prompts) { prompts_ = prompts; }
    bool notify(QObject* receiver, QEvent* event) override;
    // Shows an error the way notify does.
    void showError(const std::string& message);

private:
    Prompts* prompts_ = nullptr;
};

}  // namespace qc::app
