#pragma once
// The settings as the settings pages hold them: each read from its control at
// the moment of the call.
#include <QPointer>
#include <array>

#include "common/views.h"
#include "config/settings_table.h"

class QWidget;
class QLabel;

namespace qc::config {

class ControlSettingsView : public SettingsView {
public:
    // controls[i] holds the setting kSettingsTable[i]; preview is the font preview label.
    ControlSettingsView(const std::array<QWidget*, kSettingCount>& controls, QLabel* preview);

    std::string textByName(const std::string& name) const override;
    long integerByName(const std::string& name) const override;
    bool booleanByName(const std::string& name) const override;
    std::unique_ptr<SettingsView> copy() const override;

private:
    long number(std::size_t index) const;

    std::array<QPointer<QWidget>, kSettingCount> controls_;
    QPointer<QLabel> preview_;
};

}  // namespace qc::config
