// Every button picture must show even where the desktop has no icon theme
// (the offscreen platform has none), so each bundled drawing is checked by
// rendering it.
#include "common/icons.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <set>
#include <string>

namespace {

// True when the icon renders at the size with at least one visible pixel.
bool draws(const QIcon& icon, int size) {
    const QImage image = icon.pixmap(size, size).toImage();
    if (image.isNull()) return false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) return true;
    return false;
}

TEST(ButtonIcons, EveryButtonPictureDrawsWithoutAnIconTheme) {
    ASSERT_TRUE(QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor");
    std::set<std::string> buttons;
    for (const qc::ButtonPicture& p : qc::buttonPictures()) {
        EXPECT_TRUE(buttons.insert(p.button).second) << p.button << " listed twice";
        for (int size : {16, 22, 32})
            EXPECT_TRUE(draws(qc::buttonIcon(p.themeName), size)) << p.themeName << " " << size;
        EXPECT_TRUE(draws(qc::iconForButton(p.button), 22)) << p.button;
    }
    // The buttons of the three pages the window is made of.
    for (const char* b :
         {"mClear", "aAdd", "gAdd", "gImport", "rExecute", "rCopyAll", "sLoad", "sAbout", "Help"})
        EXPECT_TRUE(buttons.count(b)) << b;
}

TEST(ButtonIcons, UnknownButtonHasNoPicture) {
    EXPECT_EQ(qc::buttonIconName("mSubject"), nullptr);
    EXPECT_TRUE(qc::iconForButton("mSubject").isNull());
    EXPECT_STREQ(qc::buttonIconName("rExecute"), "mail-send");
    EXPECT_FALSE(draws(qc::buttonIcon("no-such-picture"), 16));
}

TEST(ButtonIcons, ApplicationIconDraws) {
    EXPECT_TRUE(draws(qc::applicationIcon(), 48));
}

}  // namespace
