#include "config/control_settings_view.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <stdexcept>

#include "common/ini_file.h"
#include "common/text.h"
#include "config/display_rules.h"
#include "config/settings_file.h"

namespace qc::config {

ControlSettingsView::ControlSettingsView(const std::array<QWidget*, kSettingCount>& controls, QLabel* preview)
    : preview_(preview) {
    // A missing widget throws here, at construction, instead of failing at the first read of its
    // setting.
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        controls_[i] = controls[i];
        if (!controls_[i])
            throw std::logic_error("Settings control missing: " + std::string(kSettingsTable[i].control));
    }
    if (!preview_) throw std::logic_error("Settings control missing: sPreview");
}

long ControlSettingsView::number(std::size_t i) const {
    QWidget* control = controls_[i];
    switch (kSettingsTable[i].holder) {
        case Holder::ListIndex: return static_cast<QComboBox*>(control)->currentIndex();
        case Holder::TrackBar: return static_cast<QSlider*>(control)->value();
        case Holder::PreviewFontSize: return preview_->font().pointSize();
        case Holder::CheckBox: return static_cast<QCheckBox*>(control)->isChecked() ? 1 : 0;
        case Holder::SpinBox: return static_cast<QSpinBox*>(control)->value();
        case Holder::Field:
        case Holder::Caption:
        case Holder::PreviewFontName: break;
    }
    long v = 0;
    return parseIniInteger(textByName(settingName(kSettingsTable[i])), v) ? v : 0;
}

std::string ControlSettingsView::textByName(const std::string& name) const {
    const std::size_t i = settingIndex(name);
    QWidget* control = controls_[i];
    switch (kSettingsTable[i].holder) {
        case Holder::Field: return fromQString(static_cast<QLineEdit*>(control)->text());
        case Holder::Caption:
            return captionFromDisplay(fromQString(static_cast<QAbstractButton*>(control)->text()));
        case Holder::PreviewFontName: return fromQString(preview_->font().family());
        default: return toDecimal(number(i));
    }
}

long ControlSettingsView::integerByName(const std::string& name) const {
    return number(settingIndex(name));
}

bool ControlSettingsView::booleanByName(const std::string& name) const {
    return integerByName(name) != 0;
}

std::unique_ptr<SettingsView> ControlSettingsView::copy() const {
    auto values = std::make_unique<SettingValues>();
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        if (kSettingsTable[i].type == SettingType::Text)
            values->setText(i, textByName(settingName(kSettingsTable[i])));
        else
            values->setNumber(i, number(i));
    }
    return values;
}

}  // namespace qc::config
