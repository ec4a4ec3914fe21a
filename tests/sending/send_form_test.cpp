/*
 * Checks the progress window on its own, without a send job. Each test builds its own TSendForm
 * and reaches labels, bar and buttons through findChild, so the object names are part of what is
 * fixed here. The tests go from the look at construction, through the reset that show() makes, to
 * who may close the window: close() and Escape leave it open, while clicks reach the two handlers
 * given to setHandlers().
 */
#include "sending/send_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace qc::sending {
namespace {

TEST(SendForm, AFixedWindowWithoutTitleBarButtons) {
    TSendForm form;
    EXPECT_EQ(form.objectName(), "SendForm");
    EXPECT_EQ(form.windowTitle(), "Sending messages...");
    EXPECT_EQ(form.size(), QSize(400, 94));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    const Qt::WindowFlags flags = form.windowFlags();
    for (Qt::WindowType hint :
         {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
          Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
        EXPECT_FALSE(flags.testFlag(hint)) << hint;
    // The window blocks nothing by itself; the job disables the main window instead while it runs.
    EXPECT_FALSE(form.isModal());

    for (const char* name : {"Message", "Count", "Time"}) {
        auto* label = form.findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), "No messages send.");
        EXPECT_EQ(label->width(), 400);
    }
    EXPECT_EQ(form.findChild<QLabel*>("Message")->height(), 23);
    auto* bar = form.findChild<QProgressBar*>("Progress");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 1000);
    EXPECT_EQ(bar->height(), 20);
    const std::tuple<const char*, const char*, int> buttons[] = {{"Pause", "Pause/Continue", 120},
                                                                 {"Stop", "Stop", 56}};
    for (const auto& [name, caption, width] : buttons) {
        auto* b = form.findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), caption);
        EXPECT_EQ(b->width(), width);
        EXPECT_FALSE(b->icon().isNull()) << name;
        EXPECT_EQ(b->accessibleName(), caption);
    }
    EXPECT_LT(form.findChild<QPushButton*>("Pause")->x(), form.findChild<QPushButton*>("Stop")->x());
}

TEST(SendForm, EachShowingStartsFromNoMessagesSent) {
    TSendForm form;
    form.show();
    form.setMessage("Completed!");
    form.setCount("4 of 4 messages send, 0 messages remaining.");
    form.setTime("0:0:1 of 0:0:1 elapsed, 0:0:0 remaining.");
    form.setProgress(1000);
    EXPECT_EQ(form.findChild<QLabel*>("Count")->accessibleDescription(),
              "4 of 4 messages send, 0 messages remaining.");
    // The job hides the window at its end and the last texts must still be readable then, so the
    // reset belongs to show(), not to hide().
    form.hide();
    EXPECT_EQ(form.message(), "Completed!") << "hiding keeps the texts";
    form.show();
    EXPECT_EQ(form.message(), "No messages send.");
    EXPECT_EQ(form.count(), "No messages send.");
    EXPECT_EQ(form.time(), "No messages send.");
    EXPECT_EQ(form.progress(), 0);
}

TEST(SendForm, OnlyTheJobClosesItAndTheButtonsGoToTheJob) {
    TSendForm form;
    int pauses = 0, stops = 0;
    form.setHandlers([&] { ++pauses; }, [&] { ++stops; });
    form.show();
    // Escape would close an ordinary QDialog and close() would hide a plain widget, so both are
    // tried before the visibility check.
    form.close();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &escape);
    EXPECT_TRUE(form.isVisible());
    form.findChild<QPushButton*>("Pause")->click();
    form.findChild<QPushButton*>("Stop")->click();
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(stops, 1);
}

}  // namespace
}  // namespace qc::sending
