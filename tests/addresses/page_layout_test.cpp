// The page's controls, their places as the page is resized, and the
// progress window.
#include <QProgressBar>
#include <QSplitter>

#include "addresses/page_fixture.h"

namespace qc::addresses::test {
namespace {

TEST_F(PageTest, EveryCommandButtonCarriesItsHint) {
    // Object name and tooltip of each button. The texts are compared exactly, so a reworded hint
    // has to be changed here as well.
    const std::pair<const char*, const char*> hints[] = {
        {"gAdd", "Add adress"},
        {"gClear", "New adress list"},
        {"gLoad", "Open old adress list"},
        {"gSave", "Save adress list"},
        {"gDelete", "Remove selected adress(es)"},
        {"gClones", "Remove duplicate adress(es)"},
        {"gAddFile", "Add adress list"},
        {"gExcludeList", "Remove adresses found in other list"},
        {"gImport", "Import adress(es)"},
        {"rClear", "New recipients list"},
        {"rOpen", "Open old recipients list"},
        {"rSave", "Save recipients list"},
        {"rAdd", "Add selected adress(es)"},
        {"rDelete", "Remove selected adress(es)"},
        {"rCopyAll", "Add all adress(es)"},
        {"rExecute", "Send message to recipients"},
    };
    for (auto [name, hint] : hints) {
        auto* b = control<QAbstractButton>(name);
        // control() only records a failure for a missing control and still returns null, so the
        // test has to end here before the pointer is used.
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->toolTip().toStdString(), hint) << name;
        EXPECT_FALSE(b->accessibleName().isEmpty()) << name;
        EXPECT_FALSE(b->icon().isNull()) << name;
    }
    EXPECT_EQ(page.objectName(), "pGroups");
    for (const char* name : {"gContainer", "gPanel1", "gPanel2", "gPanel22", "rContainer", "rPanel1"})
        EXPECT_NE(control(name), nullptr) << name;
}

TEST_F(PageTest, TheEditFieldEndsFourPixelsShortOfItsStripAtEveryWidth) {
    auto* splitter = control<QSplitter>("gSplitter");
    QWidget* strip = control("gPanel1");
    for (int width : {120, 214, 333}) {
        splitter->setSizes({width, 600 - width});
        // Lets pending layout and resize events reach the strip before its children are measured.
        QApplication::processEvents();
        EXPECT_EQ(gName().x(), 25);
        // Measured against the strip's real width, because the splitter shares out its space
        // itself and may not give exactly the width asked for. With a strip of 120 the field runs
        // from 25 to 116, so it is 91 wide.
        EXPECT_EQ(gName().x() + gName().width(), strip->width() - 4) << width;
    }
}

TEST_F(PageTest, TheSplitterLeavesEachSideAtLeastAHundredPixels) {
    auto* splitter = control<QSplitter>("gSplitter");
    EXPECT_EQ(splitter->orientation(), Qt::Horizontal);
    EXPECT_EQ(splitter->handleWidth(), 4);
    EXPECT_EQ(splitter->widget(0)->objectName(), "gContainer");
    EXPECT_EQ(splitter->widget(1)->objectName(), "rContainer");
    // 10 + 586 is the page's 600 less the 4 of the handle, so each request fits the space exactly
    // and only the minimum widths can alter it.
    for (const QList<int>& sizes : {QList<int>{10, 586}, QList<int>{586, 10}}) {
        splitter->setSizes(sizes);
        EXPECT_GE(splitter->sizes()[0], 100);
        EXPECT_GE(splitter->sizes()[1], 100);
    }
}

TEST(ProgressForm, IsAPlainBarFromZeroToAThousandShownWithoutBeingModal) {
    TProgressForm form;
    EXPECT_EQ(form.objectName(), "ProgressForm");
    EXPECT_EQ(form.windowTitle(), "Progress...");
    EXPECT_EQ(form.size(), QSize(400, 20));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    auto* bar = form.findChild<QProgressBar*>("Bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 1000);
    // Positions outside the range must be brought to its nearer end. QProgressBar ignores a value
    // out of range, so handing -3 straight to it would leave the 500 of the step before.
    for (auto [set, shown] : {std::pair{500, 500}, {-3, 0}, {1200, 1000}}) {
        form.setPosition(set);
        EXPECT_EQ(form.position(), shown);
    }
    // The loop leaves the bar at 1000, so the 0 expected below shows that showing the window also
    // starts the bar afresh.
    form.showProgress();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isModal());
    EXPECT_EQ(form.position(), 0);
    // Leaving out the close button only keeps the user from closing the window; code still can.
    form.close();
    EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace qc::addresses::test
