#pragma once
// Every setting of the settings file, in the order the file is written and
// read: section, key, kind of value, the value a missing key gives, and the
// control on the settings pages that holds it.
#include <array>
#include <string>
#include <string_view>
#include <type_traits>

#include "config/setting_names.h"

namespace qc::config {

enum class SettingType { Text, Integer, Boolean };

// How the control holds the value.
enum class Holder {
    Field,            // text of a line edit
    ListIndex,        // index of the chosen entry of a drop-down list, -1 for none
    TrackBar,         // position of the track bar
    Caption,          // caption of a button
    PreviewFontName,  // font name of the preview label
    PreviewFontSize,  // font size of the preview label in points
    CheckBox,         // state of a check box
    SpinBox,          // value of a spin box
};

// The type of a setting's value, from its constant.
template <class T>
constexpr SettingType settingTypeOf() {
    if constexpr (std::is_same_v<T, bool>)
        return SettingType::Boolean;
    else if constexpr (std::is_same_v<T, long>)
        return SettingType::Integer;
    else
        return SettingType::Text;
}

struct SettingDef {
    // setting is one of the constants of setting_names.h, so every row has one,
    // and the row's type is the constant's.
    template <class T>
    constexpr SettingDef(Setting<T> setting, std::string_view defaultValue, std::string_view control,
                         Holder holder)
        : name(setting.name),
          section(name.substr(0, name.find('.'))),
          key(name.substr(name.find('.') + 1)),
          type(settingTypeOf<T>()),
          defaultValue(defaultValue),
          control(control),
          holder(holder) {}

    std::string_view name;
    std::string_view section;
    std::string_view key;
    SettingType type;
    std::string_view defaultValue;  // as the file would hold it
    std::string_view control;       // objectName of the control
    Holder holder;
};

inline constexpr std::size_t kSettingCount = 53;

extern const std::array<SettingDef, kSettingCount> kSettingsTable;

// "Section.Key".
std::string settingName(const SettingDef& def);
// The table index of a setting named "Section.Key" (exact spelling), or -1.
int findSetting(std::string_view name);
// The same for a setting that must exist: throws std::invalid_argument "Unknown setting <name>".
std::size_t settingIndex(std::string_view name);

}  // namespace qc::config
