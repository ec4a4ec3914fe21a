/*
 * Paints the logo in both of its shapes and provides the clickable strip that shows the upright
 * one. paintLogo derives emblem and lettering from the shorter, fixed side of the picture, so a
 * longer strip only gains background. LogoStrip keeps the finished picture and paints it anew only
 * when its own size differs.
 */
#include "app/logo.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace qc::app {

namespace {

// The quill drawn by hand, for a build whose logo picture cannot be read.
void paintQuill(QPainter& p, const QRectF& box) {
    p.save();
    // The path is written in units of an 80 x 80 box around the origin, so moving to the centre
    // and scaling fits it to any box; an 80 pixel emblem is drawn at scale 1.
    p.translate(box.center());
    p.scale(box.width() / 80.0, box.height() / 80.0);
    QPainterPath vane;
    vane.moveTo(-28, 34);
    vane.cubicTo(-20, -10, 10, -38, 34, -40);
    vane.cubicTo(24, -14, 4, 16, -28, 34);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawPath(vane);
    p.setPen(QPen(QColor(0x1d, 0x3b, 0x6e), 2.5));
    p.drawLine(QPointF(-34, 42), QPointF(22, -26));
    p.restore();
}

}  // namespace

QPixmap paintLogo(QSize size, bool vertical) {
    QPixmap pix(size);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, vertical ? 0 : size.width(), vertical ? size.height() : 0);
    bg.setColorAt(0, QColor(0x1d, 0x3b, 0x6e));
    bg.setColorAt(1, QColor(0x3f, 0x8f, 0xc9));
    p.fillRect(pix.rect(), bg);

    // For the 300 x 100 banner the unit is 100: the emblem is 80 wide at (10, 10), the letters are
    // 20 pixels high, and the name is centred in the 200 pixels to its right.
    const int unit = vertical ? size.width() : size.height();
    const QRectF emblem(unit * 0.1, unit * 0.1 + (vertical ? 6 : 0), unit * 0.8, unit * 0.8);
    // Loaded on the first call and kept, so the resources must be registered before anything
    // paints a logo.
    static QSvgRenderer artwork(QStringLiteral(":/logo.svg"));
    if (artwork.isValid())
        artwork.render(&p, emblem);
    else
        paintQuill(p, emblem);

    QFont font("Sans Serif");
    font.setBold(true);
    font.setPixelSize(qMax(10, unit / 5));
    p.setFont(font);
    p.setPen(Qt::white);
    if (vertical) {
        // Turned by -90 degrees, the text runs upward from 12 pixels above the bottom edge. The
        // third of the font size moves the baseline right of the middle, so that the letters look
        // centred on it.
        p.translate(size.width() / 2.0 + font.pixelSize() / 3.0, size.height() - 12);
        p.rotate(-90);
        p.drawText(0, 0, "Quillcast");
    } else {
        p.drawText(QRect(unit, 0, size.width() - unit, size.height()), Qt::AlignCenter, "Quillcast");
    }
    return pix;
}

LogoStrip::LogoStrip(QWidget* parent) : QWidget(parent) {
    setObjectName("Logo");
    setFixedWidth(100);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName("Quillcast logo");
    setAccessibleDescription("Opens the about window");
}

void LogoStrip::paintEvent(QPaintEvent*) {
    // The artwork is drawn once per size; repaints while a send job runs only
    // copy it.
    if (cache_.size() != size()) cache_ = paintLogo(size(), true);
    QPainter p(this);
    p.drawPixmap(0, 0, cache_);
}

void LogoStrip::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging off the strip before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

}  // namespace qc::app
