/*
 * Shows the help document in a text browser inside a window of its own. Each call to showContents
 * looks for the document again, loads it, and puts a short notice in its place when nothing could
 * be loaded.
 */
#include "app/help_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>

namespace qc::app {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("HelpWindow");
    setWindowTitle("Quillcast Help");
    resize(640, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName("HelpBrowser");
    browser_->setAccessibleName("Help document");
    browser_->setOpenExternalLinks(true);
    layout->addWidget(browser_);
}

QUrl HelpWindow::contentsUrl() {
    const QString app = QCoreApplication::applicationDirPath();
    // The first existing file wins: the installed share directory, then a help folder next to the
    // program, and last the built-in copy, which is returned without a check.
    for (const QString& candidate :
         {app + "/../share/doc/quillcast/help/index.html", app + "/help/index.html"})
        if (QFileInfo::exists(candidate)) return QUrl::fromLocalFile(QDir::cleanPath(candidate));
    return QUrl("qrc:/help/index.html");
}

void HelpWindow::showContents() {
    const QUrl url = contentsUrl();
    browser_->setSource(url);
    // An empty document after setSource is taken as the sign of a failed load.
    if (browser_->document()->isEmpty())
        browser_->setHtml("<h1>Quillcast Help</h1><p>The help document <b>" + url.toString().toHtmlEscaped() +
                          "</b> could not be found.</p>");
    show();
    raise();
    activateWindow();
}

}  // namespace qc::app
