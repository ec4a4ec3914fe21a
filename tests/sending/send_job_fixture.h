#pragma once
// A send job over fakes of the window's documents, in a fresh working folder,
// with a main window stand-in and scripted prompts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMetaObject>
#include <QWidget>
#include <memory>

#include "sending/send_job.h"
#include "sending/sending_settings.h"
#include "support/fake_prompts.h"
#include "support/send_fakes.h"
#include "support/temp_dir.h"

namespace qc::sending::test {

class SendJobTest : public ::testing::Test {
protected:
    qc::test::TempDir dir;
    qc::test::FakePrompts prompts;
    qc::test::FakeSettings settings = sendingSettings();
    FakeMessage message;
    FakeRecipients recipients;
    CountingState state;
    QWidget mainWindow;
    std::unique_ptr<SendJob> job;
    std::int64_t now = 1000;

    void SetUp() override {
        dir.enter();
        message.subjectText = "Hello {tn}";
        message.body = "Dear {tn},\nthis is for {tm}.\n";
        recipients.entries = {"Ann <ann@example.org>", "Bob [bob@example.org]", "carl@example.org"};
        job = std::make_unique<SendJob>(state, prompts, settings, message, recipients, &mainWindow);
        job->setClock([this] { return now; });
        mainWindow.show();
    }

    TSendForm& form() { return job->sendForm(); }
    // A click on the progress window made while a mail is on its way: it
    // waits in the queue until the job lets queued events run.
    void postClick(const char* button) {
        auto* b = form().findChild<QAbstractButton*>(button);
        ASSERT_NE(b, nullptr) << button;
        QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
    }
    // Posts the clicks at the given updates (steps) of the job.
    void clickAtStep(int step, std::vector<const char*> buttons) {
        state.onUpdate = [this, step, buttons](int update) {
            if (update == step)
                for (const char* b : buttons) postClick(b);
        };
    }
    std::string log() { return dir.read("Quillcast.log"); }
};

}  // namespace qc::sending::test
