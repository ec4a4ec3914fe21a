#pragma once
// A shown Recipients page with its progress window, scripted prompts that
// also note whether the progress window was up at each question, map-backed
// settings and a document state that counts its refreshes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include "addresses/entry_list_view.h"
#include "addresses/progress_form.h"
#include "addresses/recipients_page.h"
#include "support/counting_state.h"
#include "support/fake_prompts.h"
#include "support/fake_settings.h"
#include "support/temp_dir.h"

namespace qc::addresses::test {

using List = std::vector<std::string>;

class ProgressWatchingPrompts : public qc::test::FakePrompts {
public:
    const TProgressForm* progress = nullptr;
    std::vector<bool> progressShown;  // at each question and dialog, in order
    std::vector<int> barAt;           // the progress bar's position at each, -1 with no window up

    Button message(const std::string& title, const std::string& text, Icon icon, Buttons b) override {
        note();
        return FakePrompts::message(title, text, icon, b);
    }
    std::optional<std::string> openFile(const std::string& name, const std::string& filter) override {
        note();
        return FakePrompts::openFile(name, filter);
    }

private:
    void note() {
        progressShown.push_back(progress && progress->isVisible());
        barAt.push_back(progressShown.back() ? progress->position() : -1);
    }
};

// Entries named after a number, one address each: "Person 00042 <p42@example.org>".
inline List people(int n, int from = 0) {
    List out;
    for (int i = from; i < from + n; ++i) {
        std::string number = std::to_string(i);
        out.push_back("Person " + std::string(5 - std::min<std::size_t>(5, number.size()), '0') + number +
                      " <p" + number + "@example.org>");
    }
    return out;
}

inline std::string fileText(const List& entries) {
    std::string text;
    for (const auto& e : entries) text += e + "\r\n";
    return text;
}

class PageTest : public ::testing::Test {
protected:
    PageTest() : page(state, prompts, settings, &window), progress(&window) {
        dir.enter();
        prompts.progress = &progress;
        page.setProgressForm(&progress);
        window.resize(600, 320);
        page.resize(600, 320);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    EntryListView& gList() { return *control<EntryListView>("gList"); }
    EntryListView& rList() { return *control<EntryListView>("rList"); }
    QLineEdit& gName() { return *control<QLineEdit>("gName"); }
    void click(const char* button) { control<QAbstractButton>(button)->click(); }
    template <class T = QWidget>
    T* control(const char* name) {
        T* w = page.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void select(EntryListView& list, const std::vector<std::size_t>& rows) {
        list.clearSelection();
        list.setRowsSelected(rows, true);
    }
    std::vector<std::string> questionTitles() const {
        std::vector<std::string> out;
        for (const auto& a : prompts.messages()) out.push_back(a.title);
        return out;
    }
    // Starts from a clean state, as start-up leaves it.
    void settle() {
        state.markAllSaved();
        state.updates = 0;
        state.limitMessages = 0;
        prompts.asked.clear();
        prompts.progressShown.clear();
        prompts.barAt.clear();
    }

    qc::test::TempDir dir;
    qc::test::CountingState state;
    ProgressWatchingPrompts prompts;
    qc::test::FakeSettings settings;
    QWidget window;
    RecipientsPage page;
    TProgressForm progress;
};

}  // namespace qc::addresses::test
