#pragma once
// Switches the hints (tooltips) of one window on and off. Some controls show
// their hint whatever the switch says.
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QWidget;

namespace qc::config {

class HintSwitch : public QObject {
public:
    // Watches the tooltip requests of every control inside window.
    HintSwitch(QWidget* window, QSet<QString> alwaysShown, QObject* parent = nullptr);

    void setHintsShown(bool shown) { shown_ = shown; }
    bool hintsShown() const { return shown_; }
    // Whether a control of the window shows its hint now.
    bool showsHint(const QWidget* control) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    QSet<QString> alwaysShown_;  // objectNames
    bool shown_ = true;
};

}  // namespace qc::config
