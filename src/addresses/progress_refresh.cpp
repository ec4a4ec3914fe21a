/*
 * Ties the progress window to the object's lifetime and limits the costly repaints by a timer.
 * Form and window may each be null.
 */
#include "addresses/progress_refresh.h"

#include <QWidget>

#include "addresses/progress_form.h"
#include "common/document_state.h"

namespace qc::addresses {

ProgressRefresh::ProgressRefresh(DocumentState& state, TProgressForm* form, QWidget* window)
    : state_(state), form_(form), window_(window) {
    if (form_) form_->showProgress();
    sincePaint_.start();
}

ProgressRefresh::~ProgressRefresh() {
    if (form_) form_->close();
}

void ProgressRefresh::setBar(long long position) {
    if (!form_) return;
    const long long top = TProgressForm::kBarMaximum;
    // Clamped while still a long long, so a huge position cannot overflow the int.
    form_->setPosition(static_cast<int>(position < 0 ? 0 : position > top ? top : position));
}

bool ProgressRefresh::due() const {
    return sincePaint_.elapsed() >= kPaintIntervalMs;
}

void ProgressRefresh::refresh() {
    if (due()) refreshNow();
}

void ProgressRefresh::refreshNow() {
    // The counts are updated before the repaints, and the timer restarts after them, so painting
    // time does not count towards the next interval.
    state_.UpdateStatus();
    if (window_) window_->repaint();
    if (form_) form_->repaint();
    sincePaint_.restart();
}

}  // namespace qc::addresses
