// The program's main window in a process of its own, driven as a person
// would drive it, so that a test can kill it with SIGKILL at any point of a
// send job and start it again in the same folder. It starts up in the working
// directory (reading its files and offering an interrupted mailing back),
// answers Yes to every question, and presses Send:
//   mailing_driver send     moves the whole group list into the recipient list first
//   mailing_driver resume   sends what the start-up put into the recipient list
// Every message box goes to prompts.txt as "title|text" (CR and LF as "\n").
// Exit code 0 when the job completed, 1 when it did not start, 2 on an error.
#include <cstdio>
#include <fstream>
#include <string>

#include "addresses/recipients_page.h"
#include "app/application.h"
#include "app/main_form.h"
#include "sending/send_job.h"

namespace {

class AnsweringPrompts : public qc::Prompts {
public:
    qc::Button message(const std::string& title, const std::string& text, qc::Icon,
                       qc::Buttons buttons) override {
        record(title, text);
        return (buttons & static_cast<int>(qc::Button::Yes)) ? qc::Button::Yes : qc::Button::Ok;
    }
    std::optional<std::string> openFile(const std::string&, const std::string&) override { return {}; }
    std::vector<std::string> openFiles(const std::string&, const std::string&) override { return {}; }
    std::optional<std::string> saveFile(const std::string&, const std::string&) override { return {}; }
    std::optional<char> pickCharacter(const std::string&) override { return {}; }
    void showError(const std::string& message) override { record("Quillcast", message); }
    std::optional<std::string> password(const std::string&, const std::string&) override { return {}; }

private:
    static void record(const std::string& title, std::string text) {
        for (std::size_t at = 0; (at = text.find_first_of("\r\n", at)) != std::string::npos;)
            text.replace(at, text[at] == '\r' && text.compare(at, 2, "\r\n") == 0 ? 2 : 1, "\\n");
        std::ofstream("prompts.txt", std::ios::app) << title << '|' << text << '\n';
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    qc::app::Application app(argc, argv);
    AnsweringPrompts prompts;
    app.setPrompts(&prompts);
    try {
        qc::app::TMainForm form(prompts);
        form.startUp();
        form.show();
        if (mode == "send") form.recipientsPage().rCopyAllClick();
        if (form.recipientsPage().recipientCount() == 0) return 1;
        form.sendJob().rExecuteClick();
        return form.sendJob().TotalCount() > 0 && form.sendJob().SentCount() == form.sendJob().TotalCount()
                   ? 0
                   : 2;
    } catch (const std::exception& e) {
        app.showError(e.what());
        return 2;
    }
}
