// Takes the pictures of the README and the user guide: opens Quillcast's
// windows exactly as the program does, in the current working directory
// (scripts/screenshots lays out sample files there), walks through the pages,
// picks a few recipients, runs a simulated mailing and saves each page and
// window as a PNG into the folder given.
// With a second folder it also writes there the demo's formatted newsletter
// as the first recipient gets it: its HTML part, as formatted-mail.html, with
// the pictures of the mail beside it, for a browser to take its picture.
//   quillcast-screenshots <folder> [<formatted mail folder>]
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

#include "app/application.h"
#include "app/main_form.h"
#include "app/qt_prompts.h"
#include "app/windows.h"
#include "common/text.h"
#include "config/settings_page.h"
#include "message/message_page.h"
#include "sending/compose.h"
#include "sending/preview_form.h"
#include "sending/send_job.h"

namespace {

QString folder;
int failures = 0;

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A window that did not draw comes out as one flat colour.
bool blank(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0)) return false;
    return true;
}

void save(QWidget* window, const char* name) {
    settle();
    const QString path = folder + "/" + name + ".png";
    const QImage picture = window->grab().toImage();
    if (blank(picture)) {
        std::fprintf(stderr, "screenshots: %s came out blank\n", name);
        ++failures;
    } else if (picture.save(path)) {
        std::printf("%s\n", qPrintable(path));
    } else {
        std::fprintf(stderr, "screenshots: could not save %s\n", qPrintable(path));
        ++failures;
    }
}

template <class T>
T* control(QWidget* window, const char* name) {
    T* found = window->findChild<T*>(name);
    if (!found) {
        std::fprintf(stderr, "screenshots: no control %s\n", name);
        std::exit(1);
    }
    return found;
}

// The newsletter composed by the mailing's own composition, with each cid:
// address pointing at the picture's file beside the page.
void writeFormattedMail(qc::app::TMainForm& mainForm, const QString& out) {
    QDir().mkpath(out);
    mainForm.messagePage().LoadMessage("Newsletter.qcm");
    qc::sending::OwnMailComponents components;
    auto* groups = control<QAbstractItemView>(&mainForm, "gList");
    const std::string first = groups->model()->index(0, 0).data().toString().toStdString();
    qc::sending::MailParts mail;
    qc::sending::composeFor(first, components.all, mainForm.settingsPage().settingsView(),
                            mainForm.messagePage(), mail);
    QString html = qc::sending::htmlPart(mail);
    int n = 0;
    for (const auto& picture : mail.pictures) {
        const QString name =
            QString("picture%1%2").arg(++n).arg(picture->ContentType == "image/svg+xml" ? ".svg" : "");
        QFile file(out + "/" + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(qc::sending::pictureBytes(*picture)) < 0)
            ++failures;
        html.replace("cid:" + qc::toQString(picture->ContentId), name);
    }
    QFile page(out + "/formatted-mail.html");
    if (!page.open(QIODevice::WriteOnly) || page.write(html.toUtf8()) < 0) ++failures;
    std::printf("%s\n", qPrintable(page.fileName()));
}

}  // namespace

int main(int argc, char** argv) {
    qc::app::Application app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: quillcast-screenshots <folder> [<formatted mail folder>]\n");
        return 2;
    }
    folder = QDir(argv[1]).absolutePath();
    QDir().mkpath(folder);
    qc::app::QtPrompts prompts;
    app.setPrompts(&prompts);
    qc::app::Windows windows(prompts);
    qc::app::TMainForm& mainForm = windows.mainForm;
    qc::message::TCharForm& charForm = windows.charForm;
    qc::app::TAboutForm& aboutForm = windows.aboutForm;
    mainForm.startUp();
    mainForm.resize(640, 420);
    mainForm.show();

    QTimer::singleShot(100, [&] {
        auto* pages = control<QTabWidget>(&mainForm, "PageControl");
        pages->setCurrentIndex(0);
        save(&mainForm, "message");

        // A few recipients picked from the group list.
        pages->setCurrentIndex(1);
        auto* groups = control<QAbstractItemView>(&mainForm, "gList");
        for (int row : {0, 2, 3})
            groups->selectionModel()->select(groups->model()->index(row, 0), QItemSelectionModel::Select);
        control<QAbstractButton>(&mainForm, "rAdd")->click();
        save(&mainForm, "recipients");

        pages->setCurrentIndex(2);
        const char* settingsPages[][2] = {
            {"snMailSending", "settings-mail-sending"}, {"snSend", "settings-send"},
            {"snMacroReplacement", "settings-macros"},  {"snTextInsert", "settings-text-insert"},
            {"snProgram", "settings-program"},          {"snMessageBody", "settings-body"}};
        for (const auto& [button, name] : settingsPages) {
            control<QAbstractButton>(&mainForm, button)->click();
            save(&mainForm, name);
        }
        control<QAbstractButton>(&mainForm, "snMailSending")->click();

        charForm.show();
        save(&charForm, "special-characters");
        charForm.hide();

        mainForm.sAboutClick();
        save(&aboutForm, "about");
        aboutForm.hide();

        // The send progress window during a simulated mailing, after its second mail.
        control<QCheckBox>(&mainForm, "sSimulate")->setChecked(true);
        pages->setCurrentIndex(1);
        auto* watch = new QTimer(&mainForm);
        QObject::connect(watch, &QTimer::timeout, [&, watch] {
            QWidget& sendForm = mainForm.sendJob().sendForm();
            auto* count = sendForm.findChild<QWidget*>("Count");
            if (sendForm.isVisible() && count && count->property("text").toString().startsWith("2 of")) {
                watch->stop();
                // The job draws at most once a display frame and holds the window's
                // drawing in between; the picture needs it drawn now.
                const bool held = !sendForm.updatesEnabled();
                sendForm.setUpdatesEnabled(true);
                save(&sendForm, "sending");
                sendForm.setUpdatesEnabled(!held);
            }
        });
        watch->start(0);
        mainForm.sendJob().rExecuteClick();
        watch->stop();
        if (argc == 3) writeFormattedMail(mainForm, QDir(argv[2]).absolutePath());
        QCoreApplication::exit(failures ? 1 : 0);
    });
    return app.exec();
}
