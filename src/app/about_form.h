#pragma once
#include <QDialog>

namespace qc::app {

// The about window: logo and credits; not modal, stays on top while shown.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    // Shows the window, or brings it to the front when it is already shown.
    void sAboutClick();
    void Button_OKClick();
};

}  // namespace qc::app
