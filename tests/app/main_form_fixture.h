/*
 * Gives a test a main window that works in a temporary folder and takes its answers from scripted
 * prompts. Files a start should find are written to dir before start(), which enters the folder
 * and runs startUp().
 */
#pragma once
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <memory>

#include "addresses/entry_list_view.h"
#include "addresses/recipients_page.h"
#include "app/main_form.h"
#include "sending/send_job.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace qc::app::test {

// A main window started in a fresh working directory with scripted prompts.
class MainFormTest : public ::testing::Test {
protected:
    qc::test::TempDir dir;
    qc::test::FakePrompts prompts;
    // Declared last, so the window is destroyed before the prompts it was given.
    std::unique_ptr<TMainForm> form;

    void start() {
        dir.enter();
        form = std::make_unique<TMainForm>(prompts);
        form->startUp();
    }
    template <class T = QWidget>
    T* control(const char* name) {
        // A missing name is recorded as a failure but still returns null.
        T* w = form->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString statusText(const char* panel) { return control<QLabel>(panel)->text(); }
};

}  // namespace qc::app::test
