// The whole road of a mailing can be taken from the keyboard: every control
// it needs is reached by Tab on its page, in an order that follows the page.
#include <gtest/gtest.h>

#include <QTabWidget>

#include "app/main_form_fixture.h"

namespace qc::app::test {
namespace {

// The objectNames that Tab reaches inside page, in the order Tab visits them.
std::vector<std::string> tabStops(QWidget* page) {
    std::vector<std::string> stops;
    QWidget* w = page;
    for (int guard = 0; guard < 2000; ++guard) {
        w = w->nextInFocusChain();
        if (w == page) break;
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty() &&
            !w->objectName().startsWith("qt_"))
            stops.push_back(w->objectName().toStdString());
    }
    return stops;
}

std::size_t position(const std::vector<std::string>& stops, const std::string& name) {
    auto it = std::find(stops.begin(), stops.end(), name);
    return it == stops.end() ? std::string::npos : static_cast<std::size_t>(it - stops.begin());
}

TEST_F(MainFormTest, TabReachesEveryControlOfAMailingInPageOrder) {
    start();
    const struct {
        const char* page;
        std::vector<std::string> inOrder;
    } pages[] = {
        {"pGroups", {"gAdd", "gName", "gList", "rAdd", "rCopyAll", "rExecute", "rList"}},
        {"pMessage", {"mSubject", "mMessage", "aAdd", "aList"}},
        {"pSettings",
         {"sLoad", "sSave", "sServer", "sFrom", "sMail", "sSecurity", "sUser", "sPassword", "sRemember",
          "sTestConnection"}},
    };
    for (const auto& p : pages) {
        const auto stops = tabStops(control(p.page));
        std::size_t last = 0;
        for (const auto& name : p.inOrder) {
            const std::size_t at = position(stops, name);
            EXPECT_NE(at, std::string::npos) << name << " is not reached by Tab on " << p.page;
            if (at != std::string::npos) {
                EXPECT_GE(at, last) << name << " comes before the control above it on " << p.page;
                last = at;
            }
        }
    }
}

// The settings pages scroll in a small window, but Tab never stops on the
// page itself, where no focus can be seen.
TEST_F(MainFormTest, TabSkipsTheSettingsPagesThemselves) {
    start();
    const auto stops = tabStops(control("pSettings"));
    for (const char* page :
         {"stMailSending", "stSend", "stMacroReplacement", "stTextInsert", "stProgram", "stMessageBody"})
        EXPECT_EQ(position(stops, page), std::string::npos) << page;
}

TEST_F(MainFormTest, EveryCommandButtonTakesTheKeyboardFocus) {
    start();
    for (const char* name :
         {"gClear", "gLoad", "gSave", "gDelete", "gClones", "gAddFile", "gExcludeList", "gImport", "rClear",
          "rOpen", "rSave", "rDelete", "mClear", "mLoad", "mSave", "aClear", "aDelete", "sAbout", "Help"}) {
        QWidget* w = control(name);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << name;
    }
}

}  // namespace
}  // namespace qc::app::test
