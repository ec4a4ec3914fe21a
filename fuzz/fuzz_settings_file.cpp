// The settings file reader (LoadConfig's file) on arbitrary bytes: every
// setting reads as a value, and what is written back reads the same.
#include "common/utf8.h"
#include "config/settings_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc::fuzz;
    using namespace qc::config;
    const qc::IniFile ini(scratchFile("fuzz.ini", bytes(data, size)));
    const SettingValues values = readSettings(ini);
    const std::string again = scratchDir() + "/again.ini";
    std::remove(again.c_str());
    qc::IniFile out(again);
    writeSettings(out, values);
    out.save();
    const SettingValues back = readSettings(qc::IniFile(again));
    for (const auto& def : kSettingsTable) {
        const std::string name = settingName(def);
        const std::string v = settingText(values, def);
        check(qc::charCount(v) <= qc::IniFile::kMaxValue, "setting longer than the limit", name);
        check(settingText(back, def) == v, "setting changed on save and load", name + "=" + v);
    }
    return 0;
}
