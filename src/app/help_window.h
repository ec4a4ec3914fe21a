#pragma once
#include <QTextBrowser>
#include <QWidget>

namespace qc::app {

// The program's own help viewer: shows the help document at its table of
// contents. The document is built into the program; an installed copy beside
// the program takes its place when present.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    // Opens the table of contents and returns at once.
    void showContents();
    // The document that showContents opens.
    static QUrl contentsUrl();

private:
    QTextBrowser* browser_;
};

}  // namespace qc::app
