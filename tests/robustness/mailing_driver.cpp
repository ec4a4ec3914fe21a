// The real program (its own start-up, windows and message boxes) with a hand
// that drives it as a person would, so that a test can kill it with SIGKILL
// at any point of a send job and start it again in the same folder:
//   mailing_driver send     adds the whole group list to the recipients and presses Send
//   mailing_driver resume   presses Send on what the start-up put into the recipient list
//   mailing_driver resume counted   the same, and a mail in doubt is counted as sent (No)
//   mailing_driver taken    answers the start-up's questions, writes "taken" on standard
//                           output and waits, Send not pressed, to be killed
// Every message box is answered Yes (OK where there is no Yes), a question
// whether to save a changed document No (the hand saves nothing), and each is
// written to prompts.txt as "title|text" (line breaks as "\n"). A line
// "close" on standard input closes the main window as the window manager
// does, also in the middle of the job. Once the job has ended the main
// window is closed; the exit code is 0 when the job completed, 1 when no job
// started, 2 when it was halted, 3 when the main window closed during it.
#include <unistd.h>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/application.h"
#include "app/program.h"

namespace {

int outcome = 1;
bool countDoubtAsSent = false;
bool jobStarted = false;

void record(QMessageBox* box) {
    QString text = box->text();
    text.replace("\r\n", "\\n").replace('\n', "\\n").replace('\r', "\\n");
    std::ofstream("prompts.txt", std::ios::app)
        << box->windowTitle().toStdString() << '|' << text.toStdString() << '\n';
}

void answer(QMessageBox* box) {
    record(box);
    const bool saveQuestion = box->text().endsWith("do you want to save these changes?");
    const bool counted = countDoubtAsSent && box->text().contains("may have been delivered");
    QAbstractButton* button = box->button(saveQuestion || counted ? QMessageBox::No : QMessageBox::Yes);
    if (!button) button = box->button(QMessageBox::Ok);
    if (!button) button = box->defaultButton();
    if (button) button->click();
}

bool takenOnly = false;

void send(QWidget* mainForm, bool addAll) {
    if (takenOnly) {
        std::fputs("taken\n", stdout);
        std::fflush(stdout);
        return;
    }
    if (addAll) mainForm->findChild<QAbstractButton*>("rCopyAll")->click();
    auto* execute = mainForm->findChild<QAbstractButton*>("rExecute");
    if (execute->isEnabled()) {
        execute->click();  // the whole job runs inside the click
        // A completed job gives the window back; a halted one keeps it disabled.
        if (jobStarted) outcome = !mainForm->isVisible() ? 3 : mainForm->isEnabled() ? 0 : 2;
    }
    if (mainForm->isVisible() && !mainForm->close()) QCoreApplication::quit();
}

// Reads the lines of standard input.
class Commands : public QObject {
public:
    Commands() : notifier_(STDIN_FILENO, QSocketNotifier::Read) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { read(); });
    }
    QWidget* mainForm = nullptr;

private:
    void read() {
        char chunk[256];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            notifier_.setEnabled(false);  // the test has gone
            return;
        }
        pending_.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1))
            if (pending_.compare(0, end, "close") == 0 && mainForm && mainForm->windowHandle())
                QCoreApplication::postEvent(mainForm->windowHandle(), new QCloseEvent);
    }
    QSocketNotifier notifier_;
    std::string pending_;
};

class Hand : public QObject {
public:
    Hand(bool addAll, Commands& commands) : addAll_(addAll), commands_(commands) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Show || !w || !w->isWindow()) return false;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            QTimer::singleShot(0, box, [box] { answer(box); });
        } else if (w->objectName() == "SendForm") {
            jobStarted = true;
        } else if (w->objectName() == "MainForm" && !started_) {
            started_ = true;
            commands_.mainForm = w;
            QTimer::singleShot(0, w, [this, w] { send(w, addAll_); });
        }
        return false;
    }

private:
    bool addAll_;
    Commands& commands_;
    bool started_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const bool addAll = argc > 1 && std::string(argv[1]) == "send";
    countDoubtAsSent = argc > 2 && std::string(argv[2]) == "counted";
    takenOnly = argc > 1 && std::string(argv[1]) == "taken";
    qc::app::Application app(argc, argv);
    Commands commands;
    Hand hand(addAll, commands);
    app.installEventFilter(&hand);
    qc::app::runProgram(app);
    return outcome;
}
