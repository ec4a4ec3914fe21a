// LoadConfig on arbitrary file bytes, through the settings page as the
// program runs it: every setting lands in its control, and the controls saved
// and loaded again hold the same settings.
#include <QWidget>
#include <memory>

#include "config/settings_file.h"
#include "config/settings_page.h"
#include "fuzz_support.h"
#include "fuzz_widgets.h"
#include "support/counting_state.h"
#include "support/fake_prompts.h"

namespace {

std::vector<std::string> allSettings(const qc::SettingsView& view) {
    std::vector<std::string> out;
    for (const auto& def : qc::config::kSettingsTable) out.push_back(qc::config::settingText(view, def));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qc::fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc::fuzz;
    static qc::test::CountingState state;
    static qc::test::FakePrompts prompts;
    static auto* window = new QWidget;
    static auto* page = new qc::config::SettingsPage(state, prompts, window, window);

    page->LoadConfig(scratchFile("fuzz.ini", bytes(data, size)));
    const auto loaded = allSettings(page->settingsView());
    const std::string saved = scratchDir() + "/saved.ini";
    std::remove(saved.c_str());
    prompts.files.push_back(saved);
    page->sSaveClick();
    page->LoadConfig(saved);
    const auto back = allSettings(page->settingsView());
    for (std::size_t i = 0; i < back.size(); ++i)
        check(back[i] == loaded[i], "a setting changed on save and load",
              qc::config::settingName(qc::config::kSettingsTable[i]) + "=" + loaded[i] + " / " + back[i]);
    prompts.asked.clear();
    return 0;
}
