#pragma once
// The plain progress window of the long list operations: one bar from 0 to
// 1000, shown without being modal while the operation runs.
#include <QDialog>

class QProgressBar;

namespace qc::addresses {

class TProgressForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kBarMaximum = 1000;

    explicit TProgressForm(QWidget* parent = nullptr);

    // A position outside 0 to 1000 shows as the nearer end.
    void setPosition(int position);
    int position() const;
    // Bar to 0, then shown centred on the screen and painted at once.
    void showProgress();

private:
    QProgressBar* bar_;
};

}  // namespace qc::addresses
