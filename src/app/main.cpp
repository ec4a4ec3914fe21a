// Program entry: the application object, the five windows in their order,
// the start-up sequence and the message loop.
#include <memory>

#include "addresses/progress_form.h"
#include "app/about_form.h"
#include "app/application.h"
#include "app/main_form.h"
#include "app/qt_prompts.h"
#include "common/text.h"
#include "message/char_form.h"

int main(int argc, char** argv) {
    qc::app::Application app(argc, argv);
    qc::app::QtPrompts prompts;
    app.setPrompts(&prompts);
    try {
        qc::app::TMainForm mainForm(prompts);
        prompts.setParent(&mainForm);
        qc::message::TCharForm charForm(&mainForm);
        prompts.setCharPicker([&](const std::string& font) { return charForm.pick(qc::toQString(font)); });
        qc::app::TAboutForm aboutForm(&mainForm);
        mainForm.setAboutForm(&aboutForm);
        qc::addresses::TProgressForm progressForm(&mainForm);
        mainForm.setProgressForm(&progressForm);

        mainForm.startUp();
        mainForm.show();
        app.exec();
    } catch (const std::exception& e) {
        app.showError(e.what());
    }
    return 0;
}
