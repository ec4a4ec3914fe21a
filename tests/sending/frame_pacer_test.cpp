#include "sending/frame_pacer.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qc::sending
