#pragma once
// The program's logo: the quill artwork (logo.svg) on a blue ground, with the name.
#include <QPixmap>
#include <QWidget>

namespace qc::app {

// A vertical strip (the main window's left edge) or the about window's banner.
QPixmap paintLogo(QSize size, bool vertical);

// The main window's logo strip; a click opens the about window.
class LogoStrip : public QWidget {
    Q_OBJECT
public:
    explicit LogoStrip(QWidget* parent = nullptr);
signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap cache_;
};

}  // namespace qc::app
