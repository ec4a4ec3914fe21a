#include "app/application.h"

#include <cstdio>
#include <exception>

#include "common/icons.h"

namespace qc::app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // The name only: a display name would be appended to every window title
    // by the window system's Qt platforms.
    setApplicationName("Quillcast");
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
