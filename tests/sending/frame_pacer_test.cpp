#include "sending/frame_pacer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace qc::sending {
namespace {

TEST(FramePacer, HoldsDrawingBetweenFramesAndGivesItBackAtTheEnd) {
    QWidget a, b;
    {
        FramePacer pacer{&a, &b, nullptr};
        EXPECT_TRUE(pacer.frameDue()) << "the first step draws";
        pacer.stepDone();
        EXPECT_FALSE(a.updatesEnabled());
        EXPECT_FALSE(b.updatesEnabled());
        pacer.frameDue();
        pacer.stepDone();
        EXPECT_FALSE(a.updatesEnabled()) << "held again after each step";
    }
    EXPECT_TRUE(a.updatesEnabled());
    EXPECT_TRUE(b.updatesEnabled());
}

TEST(FramePacer, LayoutsWaitForTheNextFrameAndAreDoneBeforeItIsDrawn) {
    QWidget window, other;
    auto* label = new QLabel("1", &window);
    auto* row = new QHBoxLayout(&window);
    row->addWidget(label);
    row->addStretch();
    auto* otherLabel = new QLabel("1", &other);
    (new QHBoxLayout(&other))->addWidget(otherLabel);
    window.resize(600, 40);
    other.resize(600, 40);
    window.show();
    other.show();
    QApplication::processEvents();
    const int narrow = label->width();
    {
        FramePacer pacer{&window};
        pacer.frameDue();
        pacer.stepDone();
        label->setText("1000 of 1000 messages send, 0 messages remaining.");
        otherLabel->setText("1000 of 1000 messages send, 0 messages remaining.");
        QApplication::processEvents();
        EXPECT_EQ(label->width(), narrow) << "held between frames";
        EXPECT_GT(otherLabel->width(), narrow) << "a window the pacer does not draw is not held";
    }
    EXPECT_GT(label->width(), narrow) << "done as the hold ends, without waiting for events";
}

}  // namespace
}  // namespace qc::sending
