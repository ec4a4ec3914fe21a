#include "app/layout.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "app/form_enhance.h"

namespace qc::app {
namespace {

TEST(FormResize, KeepsTheSharesOfThePage) {
    LayoutRefs refs;
    // The page grows to twice its height: the upper part doubles.
    LayoutSizes s = FormResize(refs, 406, 484);
    EXPECT_EQ(s.messageHeight, 300);
    EXPECT_EQ(s.groupWidth, 214);
    // A width that does not divide evenly is truncated, not rounded, and the
    // share keeps its fraction: twice that page shows 429 (2 x 214.527...),
    // where a share cut to 214 would show 428.
    s = FormResize(refs, 407, 484);
    EXPECT_EQ(s.groupWidth, 214);
    EXPECT_EQ(FormResize(refs, 814, 484).groupWidth, 429);
    // A splitter drag sets a new share, which then scales with the page.
    refs.messageHeightRef = 100.0f;
    s = FormResize(refs, 407, 242);
    EXPECT_EQ(s.messageHeight, 50);
}

TEST(FormResize, RepeatedResizesStayWithinAPixel) {
    LayoutRefs refs;
    for (int h = 242; h < 900; h += 7) FormResize(refs, 406, h);
    const LayoutSizes s = FormResize(refs, 406, 242);
    EXPECT_NEAR(s.messageHeight, 150, 1);
}

TEST(FormResize, AnEmptyPageLeavesTheSharesAlone) {
    LayoutRefs refs;
    FormResize(refs, 0, 0);
    const LayoutSizes s = FormResize(refs, 406, 484);
    EXPECT_EQ(s.messageHeight, 300);
}

TEST(FormEnhance, MinimumSizeAndItsErrors) {
    QWidget window;
    auto* enhance = new TFormEnhance(&window);
    enhance->setMinMaxSize("0 0 460 200");
    EXPECT_EQ(window.minimumSize(), QSize(460, 200));  // no frame on this platform
    EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    try {
        TFormEnhance second(&window);
        FAIL();
    } catch (const EFormEnhanceError& e) {
        EXPECT_STREQ(e.what(), "The form already contains a TFormEnhance component!");
    }
    QWidget child(&window);
    try {
        TFormEnhance onChild(&child);
        FAIL();
    } catch (const EFormEnhanceError& e) {
        EXPECT_STREQ(e.what(), "Control parent must be a form!");
    }
}

}  // namespace
}  // namespace qc::app
