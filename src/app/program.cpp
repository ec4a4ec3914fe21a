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
        // The program ends with its main window, also when the window closes
        // inside a send job's loop: the quit Qt posts once the last window
        // has closed is dropped by every event loop that begins after it, as
        // the job's waits for each mail do, and the program would go on
        // unseen. Every loop then ends; a wait for a mail on the wire still
        // lets it end.
        QObject::connect(&windows.mainForm, &TMainForm::closed, &app, [] { QCoreApplication::exit(0); });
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
