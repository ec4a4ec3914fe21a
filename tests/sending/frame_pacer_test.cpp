/*
 * Checks how FramePacer holds back drawing and layout, using windows that are really shown. Each
 * test lets the first events settle, makes changes inside a block in which a pacer lives, and
 * checks again after the block, because the hold ends when the pacer is destroyed. Inside the
 * block, frameDue() begins a step and stepDone() ends it and holds the windows again.
 */
#include "sending/frame_pacer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace qc::sending {
namespace {

// A window that counts how often it is drawn.
class Counted : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(FramePacer, HoldsDrawingBetweenFramesAndDrawsTheChangesAtTheEnd) {
    Counted a, b;
    for (Counted* w : {&a, &b}) {
        w->resize(100, 30);
        w->show();
    }
    QApplication::processEvents();
    int before = 0;
    {
        FramePacer pacer{&a, &b, nullptr};
        EXPECT_TRUE(pacer.frameDue()) << "the first step draws";
        EXPECT_GT(a.paints, 0);
        pacer.stepDone();
        before = a.paints;
        // update() only asks for a paint, which processEvents() would deliver; an unchanged count
        // therefore shows the hold.
        a.update();
        b.update();
        QApplication::processEvents();
        EXPECT_EQ(a.paints, before) << "held between frames";
        pacer.frameDue();
        pacer.stepDone();
        // Whether the second step drew depends on the time passed, so the count is taken anew.
        before = a.paints;
        a.update();
        QApplication::processEvents();
        EXPECT_EQ(a.paints, before) << "held again after each step, whether or not it drew";
    }
    EXPECT_GT(a.paints, before) << "what changed is drawn as the pacer goes, without waiting for events";
    EXPECT_TRUE(a.updatesEnabled() && b.updatesEnabled());
    before = a.paints;
    a.update();
    QApplication::processEvents();
    EXPECT_GT(a.paints, before) << "nothing is held afterwards";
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
    // The stretch takes the spare room, so the label grows with its longer text only once the
    // layout is done again.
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
