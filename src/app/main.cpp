// Program entry: the application object, the five windows in their order,
// the start-up sequence and the message loop.
#include "app/application.h"
#include "app/windows.h"

int main(int argc, char** argv) {
    qc::app::Application app(argc, argv);
    qc::app::QtPrompts prompts;
    app.setPrompts(&prompts);
    try {
        qc::app::Windows windows(prompts);
        windows.mainForm.startUp();
        windows.mainForm.show();
        app.exec();
    } catch (const std::exception& e) {
        app.showError(e.what());
    }
    return 0;
}
