// The program as a person runs it, with eyes and a hand: every window and box
// that appears is reported on standard output, one line each, and then
// answered (a box with its default button, the main window closed), so that a
// test can run the real start-up in its own process and read what was shown.
//
// Line: "window<TAB>class<TAB>title<TAB>text<TAB>name the window manager shows"
// (the last only on the xcb platform, read with xprop).
#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "app/application.h"
#include "app/program.h"

namespace {

QString windowManagerName(QWidget* window) {
    if (QGuiApplication::platformName() != "xcb") return {};
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window->winId()), "_NET_WM_NAME"});
    if (!xprop.waitForFinished()) return "(xprop failed)";
    // _NET_WM_NAME(UTF8_STRING) = "text"
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype open = out.indexOf('"');
    return open < 0 ? out : out.mid(open + 1, out.size() - open - 2);
}

void report(QWidget* window) {
    QString text;
    if (auto* box = qobject_cast<QMessageBox*>(window)) text = box->text();
    const QString line = QStringList{"window", window->metaObject()->className(), window->windowTitle(),
                                     text.replace('\n', "\\n"), windowManagerName(window)}
                             .join('\t');
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void answer(QWidget* window) {
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        QAbstractButton* button = box->defaultButton();
        if (!button) button = box->buttons().value(0);
        if (button)
            button->click();
        else
            box->reject();
    } else if (window->objectName() == "MainForm") {
        window->close();
    }
}

class Watcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && w && w->isWindow() &&
            (qobject_cast<QMessageBox*>(w) || w->objectName() == "MainForm")) {
            QTimer::singleShot(0, w, [w] {
                report(w);
                answer(w);
            });
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    qc::app::Application app(argc, argv);
    Watcher watcher;
    app.installEventFilter(&watcher);
    return qc::app::runProgram(app);
}
