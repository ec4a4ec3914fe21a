/*
 * Moves settings between an INI file and memory, with the settings table as the guide.
 * SettingValues keeps two vectors, both as long as the table and indexed by table position; a
 * setting's type decides which of them holds its value. readSettings starts from a set already
 * filled with defaults and overwrites each slot, handing the default along as the fallback.
 * writeSettings takes the SettingsView interface and asks by name, so it can save live controls as
 * well as stored values.
 */
#include "config/settings_file.h"

#include "common/text.h"

namespace qc::config {
namespace {

long defaultNumber(const SettingDef& def) {
    long v = 0;
    parseIniInteger(def.defaultValue, v);
    return v;
}

}  // namespace

SettingValues::SettingValues() : texts_(kSettingCount), numbers_(kSettingCount) {
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        const SettingDef& def = kSettingsTable[i];
        if (def.type == SettingType::Text)
            texts_[i] = std::string(def.defaultValue);
        else
            numbers_[i] = defaultNumber(def);
    }
}

std::string SettingValues::textByName(const std::string& name) const {
    const std::size_t i = settingIndex(name);
    return kSettingsTable[i].type == SettingType::Text ? texts_[i] : toDecimal(numbers_[i]);
}

long SettingValues::integerByName(const std::string& name) const {
    const std::size_t i = settingIndex(name);
    if (kSettingsTable[i].type != SettingType::Text) return numbers_[i];
    long v = 0;
    // Text that does not parse as a number gives 0 here, not the setting's default.
    return parseIniInteger(texts_[i], v) ? v : 0;
}

bool SettingValues::booleanByName(const std::string& name) const {
    return integerByName(name) != 0;
}

std::unique_ptr<SettingsView> SettingValues::copy() const {
    return std::make_unique<SettingValues>(*this);
}

SettingValues readSettings(const IniFile& ini) {
    SettingValues values;
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        const SettingDef& def = kSettingsTable[i];
        switch (def.type) {
            case SettingType::Text:
                values.setText(i, ini.readString(def.section, def.key, def.defaultValue));
                break;
            case SettingType::Integer:
                values.setNumber(i, ini.readInteger(def.section, def.key, values.numberAt(i)));
                break;
            case SettingType::Boolean:
                // The fallback is the default already in the slot, and the result is stored as 1
                // or 0, so the file's number itself is not kept.
                values.setNumber(i, ini.readBool(def.section, def.key, values.numberAt(i) != 0) ? 1 : 0);
                break;
        }
    }
    return values;
}

std::string settingText(const SettingsView& settings, const SettingDef& def) {
    const std::string name = settingName(def);
    switch (def.type) {
        case SettingType::Text: return settings.textByName(name);
        case SettingType::Integer: return toDecimal(settings.integerByName(name));
        case SettingType::Boolean: return settings.booleanByName(name) ? "1" : "0";
    }
    return {};
}

void writeSettings(IniFile& ini, const SettingsView& settings) {
    // One pass per section; the table keeps each section's keys together.
    std::size_t i = 0;
    while (i < kSettingCount) {
        const std::string_view section = kSettingsTable[i].section;
        std::vector<std::pair<std::string, std::string>> values;
        // This loop advances the same i as the outer one, which then resumes at the next section's
        // first key. A section split up in the table would be written in two calls.
        for (; i < kSettingCount && kSettingsTable[i].section == section; ++i)
            values.emplace_back(std::string(kSettingsTable[i].key), settingText(settings, kSettingsTable[i]));
        ini.writeStrings(section, values);
    }
}

}  // namespace qc::config
