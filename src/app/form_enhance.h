#pragma once
// Gives its owner window a minimum and maximum tracking size, stated as outer
// sizes (frame and caption included). 0 means no limit for that value.
#include <QObject>
#include <QSize>
#include <stdexcept>
#include <string>

class QWidget;

namespace qc::app {

class EFormEnhanceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TFormEnhance : public QObject {
    Q_OBJECT
public:
    // Throws EFormEnhanceError when owner is not a window or already holds one.
    explicit TFormEnhance(QWidget* owner);
    ~TFormEnhance() override;

    QSize MaxSize;
    QSize MinSize;
    // "MaxW MaxH MinW MinH", read in that order.
    void setMinMaxSize(const std::string& text);
    // Applies the limits to the owner, converted from outer to client sizes.
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* owner_;
};

}  // namespace qc::app
