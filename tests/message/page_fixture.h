#pragma once
// A shown message page with scripted prompts, map-backed settings and a
// document state that counts its refreshes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include "message/message_page.h"
#include "support/counting_state.h"
#include "support/fake_prompts.h"
#include "support/fake_settings.h"
#include "support/temp_dir.h"

namespace qc::message::test {

using CountingState = qc::test::CountingState;

class PageTest : public ::testing::Test {
protected:
    PageTest() : page(state, prompts, settings) {
        // The program's default: "Wordwrap message" unticked.
        body().setLineWrapMode(QPlainTextEdit::NoWrap);
        page.resize(520, 320);
        page.show();
        page.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&page));
    }

    QLineEdit& subject() { return *page.findChild<QLineEdit*>("mSubject"); }
    QPlainTextEdit& body() { return *page.findChild<QPlainTextEdit*>("mMessage"); }
    QListWidget& aList() { return *page.findChild<QListWidget*>("aList"); }
    void click(const char* button) { page.findChild<QToolButton*>(button)->click(); }

    std::vector<std::string> listed() {
        std::vector<std::string> out;
        for (int i = 0; i < aList().count(); ++i) out.push_back(aList().item(i)->text().toStdString());
        return out;
    }
    // Starts from a clean state, as start-up leaves it.
    void settle() {
        state.markAllSaved();
        state.updates = 0;
        prompts.asked.clear();
    }

    qc::test::TempDir dir;
    CountingState state;
    qc::test::FakePrompts prompts;
    qc::test::FakeSettings settings;
    MessagePage page;
};

}  // namespace qc::message::test
