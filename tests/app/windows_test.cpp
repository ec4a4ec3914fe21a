#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>

#include "app/about_form.h"
#include "app/help_window.h"
#include "app/main_form_fixture.h"
#include "app/qt_prompts.h"

namespace qc::app::test {
namespace {

TEST_F(MainFormTest, LogoAndAboutButtonOpenTheSameAboutWindow) {
    start();
    TAboutForm about(form.get());
    form->setAboutForm(&about);
    form->sAboutClick();
    control<QAbstractButton>("sAbout")->click();
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(about.windowTitle(), "About/Help...");
    EXPECT_EQ(about.size(), QSize(302, 283));
    EXPECT_TRUE(about.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(about.isModal());
    about.findChild<QAbstractButton*>("Button_OK")->click();
    EXPECT_FALSE(about.isVisible());
    form->sAboutClick();
    EXPECT_TRUE(about.isVisible());
}

// A job disables the main window while the progress window is shown. A box
// shown then belongs to the progress window: closing it returns there, where
// one over the main window would leave that window in front of the progress
// window and its Pause and Stop out of reach.
TEST(PromptOwner, ABoxBelongsToTheMainWindowUnlessAJobHasDisabledIt) {
    QWidget main;
    QDialog progress;
    main.show();
    progress.show();
    QtPrompts prompts;
    prompts.setParent(&main);
    const auto ownerOfBox = [&] {
        QWidget* owner = nullptr;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                owner = box->parentWidget();
                box->accept();
            }
        });
        prompts.message("Error!", "The server refused the mail.", Icon::Error,
                        static_cast<Buttons>(Button::Ok));
        return owner;
    };
    QApplication::setActiveWindow(&progress);
    EXPECT_EQ(ownerOfBox(), &main);
    main.setEnabled(false);
    QApplication::setActiveWindow(&progress);
    EXPECT_EQ(ownerOfBox(), &progress);
}

// The error box of a certificate that did not pass shows why and its
// fingerprint, and trusts it only when its own button is pressed: its default
// button (Enter) keeps the refusal.
TEST(PromptCertificate, TheBoxTrustsOnlyWhenAskedTo) {
    QtPrompts prompts;
    const std::string fingerprint = "AB:CD:EF";
    for (const bool trust : {true, false}) {
        SCOPED_TRACE(trust);
        QString shown, trustName;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            shown = box->text();
            auto* button = box->findChild<QPushButton*>("TrustCertificate");
            if (!button) return box->reject();
            trustName = button->accessibleName();
            if (trust)
                button->click();
            else
                box->defaultButton()->click();  // as Enter does
        });
        EXPECT_EQ(prompts.certificateError(
                      "The certificate of localhost is not valid: self-signed certificate", fingerprint),
                  trust);
        EXPECT_TRUE(
            shown.startsWith("The certificate of localhost is not valid: self-signed certificate.\n"));
        EXPECT_TRUE(shown.endsWith("AB:CD:EF"));
        EXPECT_EQ(trustName, "Trust this certificate");
    }
}

TEST_F(MainFormTest, HelpOpensTheTableOfContents) {
    start();
    control<QAbstractButton>("Help")->click();
    auto* browser = qApp->findChild<QTextBrowser*>("HelpBrowser");
    if (!browser) browser = form->findChild<QTextBrowser*>("HelpBrowser");
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->window()->isVisible());
    EXPECT_TRUE(browser->toPlainText().contains("Contents"));
}

TEST_F(MainFormTest, HelpButtonStaysAtTheRightEdgeAndTheWindowHasItsMinimum) {
    start();
    form->show();
    for (int w : {522, 700, 460}) {
        form->resize(w, 313);
        QApplication::processEvents();
        EXPECT_EQ(control("Help")->x(), form->frameGeometry().width() - 64) << w;
    }
    EXPECT_GE(form->minimumWidth() + (form->frameGeometry().width() - form->width()), 460);
}

// The Message page's upper part and the group side keep their share of the
// page (150 of 242 pixels high, 214 of 406 wide) from the first showing on,
// whatever order the page and its splitters get their sizes in.
TEST_F(MainFormTest, ThePagesKeepTheirSharesWhenShownAndResized) {
    start();
    auto* pages = control<QTabWidget>("PageControl");
    auto expectShares = [&](const char* when) {
        QApplication::processEvents();
        const QSize page = pages->currentWidget()->size();
        if (pages->currentIndex() == 0)
            EXPECT_NEAR(control("mContainer")->height(), page.height() * 150.0 / 242, 1.5) << when;
        else
            EXPECT_NEAR(control("gContainer")->width(), page.width() * 214.0 / 406, 1.5) << when;
    };
    form->show();
    expectShares("message page shown");
    pages->setCurrentIndex(1);
    expectShares("recipients page shown");
    form->resize(700, 450);
    expectShares("recipients page resized");
    pages->setCurrentIndex(0);
    expectShares("message page after the resize");
}

// Dragging a splitter makes the size it left the first part the new share:
// the part keeps that share of the page as the window is resized.
TEST_F(MainFormTest, ADraggedSplitterSetsTheNewShare) {
    start();
    form->resize(522, 313);
    form->show();
    auto* pages = control<QTabWidget>("PageControl");
    const struct {
        int page;
        const char *splitter, *part;
    } sides[] = {{0, "mSplitter", "mContainer"}, {1, "gSplitter", "gContainer"}};
    for (const auto& side : sides) {
        SCOPED_TRACE(side.splitter);
        pages->setCurrentIndex(side.page);
        QApplication::processEvents();
        const bool vertical = side.page == 0;
        const auto extent = [vertical](QSize size) { return vertical ? size.height() : size.width(); };
        auto* splitter = control<QSplitter>(side.splitter);
        const QList<int> sizes = splitter->sizes();
        splitter->setSizes({sizes[0] - 40, sizes[1] + 40});
        emit splitter->splitterMoved(sizes[0] - 40, 1);
        QApplication::processEvents();
        ASSERT_EQ(splitter->sizes()[0], sizes[0] - 40);
        const double share =
            extent(control(side.part)->size()) / static_cast<double>(extent(pages->currentWidget()->size()));
        for (QSize window : {QSize(760, 520), QSize(522, 313)}) {
            form->resize(window);
            QApplication::processEvents();
            const int page = extent(pages->currentWidget()->size());
            EXPECT_NEAR(extent(control(side.part)->size()), page * share, 1.5) << window.width();
        }
    }
}

}  // namespace
}  // namespace qc::app::test
