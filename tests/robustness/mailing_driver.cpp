// The real program (its own start-up, windows and message boxes) with a hand
// that drives it as a person would, so that a test can kill it with SIGKILL
// at any point of a send job and start it again in the same folder:
//   mailing_driver send     adds the whole group list to the recipients and presses Send
//   mailing_driver resume   presses Send on what the start-up put into the recipient list
//   mailing_driver resume counted   the same, and a mail in doubt is counted as sent (No)
// Every other message box is answered Yes (OK where there is no Yes) and written to
// prompts.txt as "title|text" (line breaks as "\n"). Once the job has ended
// the main window is closed; the exit code is 0 when it completed, 1 when no
// job started, 2 when it was halted.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <fstream>
#include <string>

#include "app/application.h"
#include "app/program.h"

namespace {

int outcome = 1;
bool countDoubtAsSent = false;

void record(QMessageBox* box) {
    QString text = box->text();
    text.replace("\r\n", "\\n").replace('\n', "\\n").replace('\r', "\\n");
    std::ofstream("prompts.txt", std::ios::app)
        << box->windowTitle().toStdString() << '|' << text.toStdString() << '\n';
}

void answer(QMessageBox* box) {
    record(box);
    QAbstractButton* button = countDoubtAsSent && box->text().contains("may have been delivered")
                                  ? box->button(QMessageBox::No)
                                  : box->button(QMessageBox::Yes);
    if (!button) button = box->button(QMessageBox::Ok);
    if (!button) button = box->defaultButton();
    if (button) button->click();
}

void send(QWidget* mainForm, bool addAll) {
    if (addAll) mainForm->findChild<QAbstractButton*>("rCopyAll")->click();
    auto* execute = mainForm->findChild<QAbstractButton*>("rExecute");
    if (execute->isEnabled()) {
        execute->click();  // the whole job runs inside the click
        // A completed job gives the window back; a halted one keeps it disabled.
        outcome = mainForm->isEnabled() ? 0 : 2;
    }
    if (!mainForm->close()) QCoreApplication::quit();
}

class Hand : public QObject {
public:
    explicit Hand(bool addAll) : addAll_(addAll) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Show || !w || !w->isWindow()) return false;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            QTimer::singleShot(0, box, [box] { answer(box); });
        } else if (w->objectName() == "MainForm" && !started_) {
            started_ = true;
            QTimer::singleShot(0, w, [this, w] { send(w, addAll_); });
        }
        return false;
    }

private:
    bool addAll_;
    bool started_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const bool addAll = argc > 1 && std::string(argv[1]) == "send";
    countDoubtAsSent = argc > 2 && std::string(argv[2]) == "counted";
    qc::app::Application app(argc, argv);
    Hand hand(addAll);
    app.installEventFilter(&hand);
    qc::app::runProgram(app);
    return outcome;
}
