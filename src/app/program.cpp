#include "app/program.h"

#include <exception>

#include "app/application.h"
#include "app/qt_prompts.h"
#include "app/windows.h"

namespace qc::app {

int runProgram(Application& app) {
    QtPrompts prompts;
    app.setPrompts(&prompts);
    try {
        Windows windows(prompts);
        windows.mainForm.startUp();
        windows.mainForm.show();
        app.exec();
    } catch (const std::exception& e) {
        // The windows are gone by now; the box stands on its own.
        app.showError(e.what());
    }
    app.setPrompts(nullptr);
    return 0;
}

}  // namespace qc::app
