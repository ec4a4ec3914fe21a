#include "app/application.h"

#include <cstdio>

#include "common/icons.h"
#include <exception>

namespace qc::app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Quillcast");
    setApplicationDisplayName("Quillcast");
    setDesktopFileName("quillcast");
    setWindowIcon(applicationIcon());
}

void Application::showError(const std::string& message) {
    if (prompts_)
        prompts_->showError(message);
    else
        std::fprintf(stderr, "Quillcast: %s\n", errorDisplayText(message).c_str());
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showError(e.what());
    } catch (...) {
        showError("Unknown error");
    }
    return false;
}

}  // namespace qc::app
