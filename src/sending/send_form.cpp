/*
 * Builds the small progress window by hand at fixed pixel positions and passes its two button
 * clicks on to handlers set from outside. The job writes texts and a bar position through the
 * setters, and the getters read them back from the widgets, so no second copy exists. Each new
 * showing resets the main texts and the bar, so values meant to be seen are set after the window
 * is shown.
 */
#include "sending/send_form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "common/icons.h"
#include "common/text.h"

namespace qc::sending {
namespace {

constexpr const char* kNothingSent = "No messages send.";
constexpr int kWidth = 400;
// The rows stack without a layout: message 0 to 23, count to 37, time to 51, bar to 71, buttons 72
// to 93. A change to one height means moving the rows below it.
constexpr int kHeight = 94;

}  // namespace

// CustomizeWindowHint drops the default title bar buttons and the title hint brings back just the
// title, so no close button is offered.
TSendForm::TSendForm(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("SendForm");
    setWindowTitle("Sending messages...");
    setAccessibleName("Sending messages...");
    // Input to the main window is blocked by the job, which disables it, not by this dialog.
    setModal(false);
    setFixedSize(kWidth, kHeight);
    QFont font("Arial", 8);
    font.setBold(true);
    setFont(font);

    auto label = [this](const char* name, const char* accessibleName, int top, int height) {
        auto* l = new QLabel(kNothingSent, this);
        l->setObjectName(name);
        l->setAccessibleName(accessibleName);
        l->setAccessibleDescription(kNothingSent);
        l->setAlignment(Qt::AlignCenter);
        // A label of fixed size asks for no new layout when its text changes,
        // which it does after every mail.
        l->setFixedSize(kWidth, height);
        l->move(0, top);
        return l;
    };
    message_ = label("Message", "Message being sent", 0, 23);
    QFont big = font;
    big.setPointSize(12);
    message_->setFont(big);
    count_ = label("Count", "Messages sent", 23, 14);
    time_ = label("Time", "Sending time", 37, 14);
    // Sits just below the normal window height, out of view until setLeftOut makes the window
    // taller.
    leftOut_ = label("LeftOut", "Recipients left out", kHeight, 14);
    // The helper filled in the starting text, which would be wrong on this line, so both text and
    // description are emptied.
    leftOut_->clear();
    leftOut_->setAccessibleDescription({});
    leftOut_->hide();

    progress_ = new QProgressBar(this);
    progress_->setObjectName("Progress");
    progress_->setAccessibleName("Sending progress");
    // Positions are thousandths: 500 is half way. QProgressBar ignores a value outside the range.
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setGeometry(0, 51, kWidth, 20);

    auto button = [this](const char* name, const char* caption, int left, int width) {
        auto* b = new QPushButton(iconForButton(name), caption, this);
        b->setObjectName(name);
        b->setToolTip(caption);
        b->setAccessibleName(caption);
        // Buttons in a QDialog are auto-default otherwise, and Enter could then pause or stop a
        // job.
        b->setAutoDefault(false);
        b->setGeometry(left, 72, width, 21);
        return b;
    };
    constexpr int pauseWidth = 120, stopWidth = 56, gap = 8;
    // (400 - 120 - 8 - 56) / 2 = 108, so Pause spans 108 to 228 and Stop 236 to 292, with 108 left
    // on the right.
    const int left = (kWidth - pauseWidth - gap - stopWidth) / 2;
    pause_ = button("Pause", "Pause/Continue", left, pauseWidth);
    stop_ = button("Stop", "Stop", left + pauseWidth + gap, stopWidth);
    connect(pause_, &QPushButton::clicked, this, &TSendForm::PauseClick);
    connect(stop_, &QPushButton::clicked, this, &TSendForm::StopClick);
    setTabOrder(pause_, stop_);

    // There may be no screen, and then the position is left to the system. The available area
    // leaves out task bars and the like.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TSendForm::setHandlers(std::function<void()> pauseContinue, std::function<void()> stopSending) {
    pauseContinue_ = std::move(pauseContinue);
    stopSending_ = std::move(stopSending);
}

void TSendForm::setLabel(QLabel* label, const std::string& text) {
    const QString q = toQString(text);
    // Text and accessible description change together, so a screen reader is told what the label
    // shows.
    label->setText(q);
    label->setAccessibleDescription(q);
}

void TSendForm::setMessage(const std::string& text) {
    setLabel(message_, text);
}
void TSendForm::setCount(const std::string& text) {
    setLabel(count_, text);
}
void TSendForm::setTime(const std::string& text) {
    setLabel(time_, text);
}
void TSendForm::setLeftOut(const std::string& text) {
    setLabel(leftOut_, text);
    leftOut_->setVisible(!text.empty());
    // The 16 extra pixels hold the 14 high label with 2 to spare: 110 instead of 94.
    setFixedSize(kWidth, text.empty() ? kHeight : kHeight + 16);
}
void TSendForm::setProgress(int position) {
    progress_->setValue(position);
}

std::string TSendForm::message() const {
    return fromQString(message_->text());
}
std::string TSendForm::count() const {
    return fromQString(count_->text());
}
std::string TSendForm::time() const {
    return fromQString(time_->text());
}
std::string TSendForm::leftOut() const {
    return fromQString(leftOut_->text());
}
int TSendForm::progress() const {
    return progress_->value();
}

// Leaves the left-out line alone; it keeps its text until the next setLeftOut.
void TSendForm::FormShow() {
    setCount(kNothingSent);
    setTime(kNothingSent);
    setMessage(kNothingSent);
    setProgress(0);
}

void TSendForm::PauseClick() {
    // Whether the click pauses or continues is for the handler to decide. Without one, the click
    // does nothing.
    if (pauseContinue_) pauseContinue_();
}

void TSendForm::StopClick() {
    if (stopSending_) stopSending_();
}

void TSendForm::showEvent(QShowEvent* event) {
    // A window restored by the desktop keeps its texts; only a new showing resets them.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

void TSendForm::closeEvent(QCloseEvent* event) {
    // Refusing the event keeps the window open on a close request; the job takes it away with
    // hide(), which sends no close event.
    event->ignore();
}

}  // namespace qc::sending
