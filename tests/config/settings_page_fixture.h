#pragma once
// A settings page on a plain main window, with a body editor, scripted prompts
// and a fresh working folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <memory>
#include <string>

#include "common/document_state.h"
#include "common/text.h"
#include "config/settings_file.h"
#include "config/settings_page.h"
#include "support/counting_state.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace qc::config::test {

using CountingState = qc::test::CountingState;

class SettingsPageTest : public ::testing::Test {
protected:
    qc::test::TempDir dir;
    qc::test::FakePrompts prompts;
    CountingState state;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    SettingsPage* page = nullptr;
    QPlainTextEdit* editor = nullptr;

    void SetUp() override {
        dir.enter();
        window->resize(522, 313);
        page = new SettingsPage(state, prompts, window.get(), window.get());
        page->resize(420, 240);
        editor = new QPlainTextEdit(window.get());
        page->setBodyEditor(editor);
        page->fillFonts();
        page->LoadConfig(dir.file("Quillcast.ini"));  // as at start-up: no file, the defaults
        state.markSaved(Document::Config);
        state.updates = 0;
    }

    template <class T = QWidget>
    T* control(const char* name) {
        T* w = page->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    const SettingsView& view() { return page->settingsView(); }
    std::string setting(const std::string& name) { return view().textByName(name); }
    template <class T>
    std::string setting(const Setting<T>& named) {
        return setting(std::string(named.name));
    }

    // Loads a settings file holding the given text, then marks nothing changed.
    void load(const std::string& ini) {
        dir.write("load.ini", ini);
        page->LoadConfig(dir.file("load.ini"));
        state.markSaved(Document::Config);
        state.updates = 0;
    }
    // A setting's default as the controls show it: the default font when it
    // is installed, the window's font when not.
    std::string shownDefault(const std::string& name) {
        if (name != setting::Font::Name.name) return SettingValues().textByName(name);
        return control<QListWidget>("sFonts")->findItems("Arial", Qt::MatchFixedString).isEmpty()
                   ? fromQString(window->font().family())
                   : "Arial";
    }
    // An installed font other than "Default".
    QString someFont() {
        auto* fonts = control<QListWidget>("sFonts");
        for (int i = 0; i < fonts->count(); ++i)
            if (fonts->item(i)->text() != "Default") return fonts->item(i)->text();
        return {};
    }
};

}  // namespace qc::config::test
