#pragma once
// Settings from a map by "Section.Key", starting at the defaults of the
// settings table. Like the real settings, a name the table does not hold is
// refused with std::invalid_argument, whether it is read or was written into
// the map; a known name taken out of the map reads as empty/0/false.
#include <map>
#include <memory>
#include <string>

#include "common/ini_file.h"
#include "common/views.h"
#include "config/settings_table.h"

namespace qc::test {

class FakeSettings : public SettingsView {
public:
    FakeSettings() {
        for (const config::SettingDef& def : config::kSettingsTable)
            values.emplace(config::settingName(def), std::string(def.defaultValue));
    }

    // The values by name, as the settings file would hold them; a setting's
    // constant picks its entry.
    struct Values : std::map<std::string, std::string> {
        using std::map<std::string, std::string>::operator=;
        using std::map<std::string, std::string>::operator[];
        template <class T>
        std::string& operator[](const Setting<T>& setting) {
            return (*this)[std::string(setting.name)];
        }
    };
    Values values;

    std::string textByName(const std::string& name) const override {
        for (const auto& [written, value] : values) config::settingIndex(written);
        config::settingIndex(name);
        auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    }
    long integerByName(const std::string& name) const override {
        long v = 0;
        return parseIniInteger(textByName(name), v) ? v : 0;
    }
    bool booleanByName(const std::string& name) const override { return integerByName(name) != 0; }
    std::unique_ptr<SettingsView> copy() const override { return std::make_unique<FakeSettings>(*this); }
};

}  // namespace qc::test
