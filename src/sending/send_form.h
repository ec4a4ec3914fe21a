#pragma once
// The send progress window: what is being sent, the counts, the times and a
// bar, with Pause/Continue and Stop. It holds no job state; the send job
// writes its texts and receives its two clicks.
#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qc::sending {

class TSendForm : public QDialog {
    Q_OBJECT
public:
    explicit TSendForm(QWidget* parent = nullptr);

    // Where the two buttons' clicks go (the send job's PauseContinue and
    // StopSending).
    void setHandlers(std::function<void()> pauseContinue, std::function<void()> stopSending);

    void setMessage(const std::string& text);
    void setCount(const std::string& text);
    void setTime(const std::string& text);
    void setProgress(int position);
    // A line under the bar for the recipients the job left out; the window
    // grows to show it and shrinks back without one.
    void setLeftOut(const std::string& text);

    std::string message() const;
    std::string count() const;
    std::string time() const;
    std::string leftOut() const;
    int progress() const;

    void FormShow();
    void PauseClick();
    void StopClick();

    // The window closes only when the job says so: the close event and the
    // Escape key do nothing.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    static void setLabel(QLabel* label, const std::string& text);

    QLabel* message_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* time_ = nullptr;
    QLabel* leftOut_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* stop_ = nullptr;
    std::function<void()> pauseContinue_;
    std::function<void()> stopSending_;
};

}  // namespace qc::sending
