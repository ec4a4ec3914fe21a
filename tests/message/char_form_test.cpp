/*
 * Drives a character-picking window through simulated keys, mouse clicks and buttons, and checks
 * the text it returns. The tests share a fixture whose helper schedules the work first and then
 * opens the window, because the opening call returns after the window has closed. The form object
 * lives through a whole test, so a second opening shows what the first one left selected. The
 * preview is a button that follows the selected cell and also accepts the pick.
 */
#include "message/char_form.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "common/text.h"

namespace qc::message {
namespace {

class CharFormTest : public ::testing::Test {
protected:
    QTableWidget& chars() { return *form.findChild<QTableWidget*>("Chars"); }
    QPushButton& preview() { return *form.findChild<QPushButton*>("Preview"); }
    QPushButton& button(const char* name) { return *form.findChild<QPushButton*>(name); }

    // Opens the window with the font and lets `act` work the open window.
    std::optional<std::string> pickWith(const QString& font, std::function<void()> act) {
        // Queued before pick() is called, the callback runs from the event loop that pick() keeps
        // going while the window is open.
        QTimer::singleShot(0, &form, [this, act] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
            act();
            // An action that pressed no closing button would leave pick() waiting, so the window
            // is rejected here.
            if (form.isVisible()) form.reject();
        });
        return form.pick(font);
    }

    TCharForm form;
};

TEST_F(CharFormTest, GridHoldsTheCharactersFromTheSpaceUp) {
    EXPECT_EQ(form.objectName(), "CharForm");
    EXPECT_EQ(form.windowTitle(), "Special characters");
    ASSERT_EQ(chars().columnCount(), 16);
    ASSERT_EQ(chars().rowCount(), 14);
    // Each cell shows what its Windows-1252 code stands for; the codes the
    // code page leaves undefined show their C1 control, as before.
    const QString high = QString::fromUtf8("€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ");
    // The 14 rows of 16 cover the 224 codes from 32 to 255. Code 128 sits at row (128 - 32) / 16 =
    // 6, column 0. Codes 0x80 to 0x9F are looked up in the string because Unicode differs from the
    // code page there.
    int expected = 32;
    for (int r = 0; r < 14; ++r)
        for (int c = 0; c < 16; ++c, ++expected) {
            const QChar want =
                expected >= 0x80 && expected < 0xA0 ? high.at(expected - 0x80) : QChar(expected);
            ASSERT_EQ(chars().item(r, c)->text(), QString(want)) << r << "," << c;
        }
    EXPECT_EQ(chars().item(13, 15)->text(), QChar(0xFF));
    EXPECT_EQ(chars().item(6, 0)->text(), QChar(0x20AC));
    EXPECT_EQ(chars().item(2, 0)->text(), "@");
    EXPECT_EQ(button("bOK").text(), "Insert");
    EXPECT_EQ(button("bCancel").text(), "Cancel");
    EXPECT_EQ(preview().focusPolicy(), Qt::NoFocus) << "Tab skips the preview";
}

TEST_F(CharFormTest, KeepsThePickBetweenUses) {
    EXPECT_EQ(pickWith("Arial", [this] { button("bOK").click(); }), " ") << "the space at first";
    EXPECT_EQ(preview().pos(), QPoint(0, 0));

    // Arrow keys move the selection, and the preview with it.
    const auto moved = pickWith("Arial", [this] {
        QTest::keyClick(&chars(), Qt::Key_Right);
        QTest::keyClick(&chars(), Qt::Key_Down);
        QTest::keyClick(&chars(), Qt::Key_Down);
        button("bCancel").click();
    });
    EXPECT_FALSE(moved);
    // The selection went from the space at the top left to column 1, row 2, with 17 pixels per
    // cell, so the preview stands at (17, 34). The code there is 32 + 2 * 16 + 1 = 65, the letter
    // A. Cancelling returned nothing but kept this selection.
    EXPECT_EQ(preview().pos(), QPoint(8 + 17 - 8, 8 + 34 - 8));
    EXPECT_EQ(preview().text(), "A");

    EXPECT_EQ(pickWith("Arial", [this] { button("bOK").click(); }), "A") << "the last pick is shown again";

    const auto euro = pickWith("Arial", [this] {
        chars().setCurrentCell(6, 0);
        EXPECT_EQ(preview().text(), QChar(0x20AC));
        button("bOK").click();
    });
    EXPECT_EQ(euro, "\xE2\x82\xAC") << "code 128 stands for the euro sign";
}

TEST_F(CharFormTest, DoubleClickInsertsThroughThePreview) {
    const auto picked = pickWith("Arial", [this] {
        const QRect cell = chars().visualRect(chars().model()->index(13, 15));
        QTest::mouseClick(chars().viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(preview().text(), QChar(0xFF));
        // The second click lands on the preview, which now covers the cell.
        const QPoint onCell = chars().viewport()->mapTo(&form, cell.center());
        ASSERT_TRUE(preview().geometry().contains(onCell));
        QTest::mouseClick(&preview(), Qt::LeftButton, {}, preview().mapFrom(&form, onCell));
    });
    EXPECT_EQ(picked, "\xC3\xBF");  // ÿ
}

TEST_F(CharFormTest, ShowsTheCallersFont) {
    pickWith("Courier New", [] {});
    EXPECT_EQ(chars().font().family(), "Courier New");
    EXPECT_EQ(preview().font().family(), "Courier New");
    EXPECT_EQ(chars().font().pixelSize(), 14);
    EXPECT_EQ(preview().font().pixelSize(), 32);
}

TEST_F(CharFormTest, AmpersandShowsOnThePreview) {
    const auto picked = pickWith("Arial", [this] {
        chars().setCurrentCell(0, '&' - 32);
        // A button takes a single & as the mark of a shortcut letter, so the preview needs it
        // doubled, while the pick stays one character.
        EXPECT_EQ(preview().text(), "&&");
        button("bOK").click();
    });
    EXPECT_EQ(picked, "&");
}

}  // namespace
}  // namespace qc::message
