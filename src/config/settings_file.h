#pragma once
// Reading and writing the settings of the table against an INI file.
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "common/views.h"
#include "config/settings_table.h"

namespace qc::config {

// One value per setting of the table, as read from a file: texts as they
// stand, numbers and booleans already parsed.
class SettingValues : public SettingsView {
public:
    SettingValues();  // every setting at its default

    std::string textByName(const std::string& name) const override;
    long integerByName(const std::string& name) const override;
    bool booleanByName(const std::string& name) const override;
    std::unique_ptr<SettingsView> copy() const override;

    const std::string& textAt(std::size_t index) const { return texts_[index]; }
    long numberAt(std::size_t index) const { return numbers_[index]; }
    void setText(std::size_t index, std::string value) { texts_[index] = std::move(value); }
    void setNumber(std::size_t index, long value) { numbers_[index] = value; }

private:
    std::vector<std::string> texts_;  // used by text settings
    std::vector<long> numbers_;       // used by integer and boolean settings (0 or 1)
};

// Every setting from the file; a missing key, or a word where a number
// belongs, gives the setting's default; any number other than 0 is true.
SettingValues readSettings(const IniFile& ini);

// Writes every setting in table order: texts as they stand, integers in
// decimal, booleans as "1" and "0". Other keys and sections stay.
void writeSettings(IniFile& ini, const SettingsView& settings);

// The named setting as the file holds it, whatever its type.
std::string settingText(const SettingsView& settings, const SettingDef& def);

}  // namespace qc::config
