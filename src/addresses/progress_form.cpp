/*
 * Shows a fixed-size window holding a single bar, which the running operation moves through
 * setPosition.
 */
#include "addresses/progress_form.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QScreen>

namespace qc::addresses {

TProgressForm::TProgressForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("ProgressForm");
    setWindowTitle("Progress...");
    setModal(false);
    setFixedSize(400, 20);
    bar_ = new QProgressBar(this);
    bar_->setObjectName("Bar");
    bar_->setAccessibleName("Progress");
    bar_->setRange(0, kBarMaximum);
    bar_->setTextVisible(false);
    bar_->setGeometry(0, 0, 400, 20);
    bar_->setValue(0);
}

void TProgressForm::setPosition(int position) {
    // Clamped here because QProgressBar ignores a value outside its range: 1200 would leave the
    // bar where it was instead of filling it.
    bar_->setValue(position < 0 ? 0 : position > kBarMaximum ? kBarMaximum : position);
}

int TProgressForm::position() const {
    return bar_->value();
}

void TProgressForm::showProgress() {
    setPosition(0);
    // Subtracting the window's own centre turns the screen's centre into the top left corner that
    // move expects.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    show();
    // The operation that follows serves no events: let the window appear now,
    // taking no user input.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Paints at once rather than queueing an update that would wait for the event loop.
    repaint();
}

}  // namespace qc::addresses
