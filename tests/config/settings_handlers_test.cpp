// The handlers of the settings pages: page switching, change marking, the bar
// settings, hints, macro fields, the copy menu and the layout.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolTip>
#include <array>
#include <functional>

#include "config/settings_page_fixture.h"
#include "support/memory_password_store.h"

namespace qc::config::test {
namespace {

// Each row names a button, the header it must bring up and the page it must show. The starting
// page comes last, so every click in the list really has to switch, including the one that goes
// back.
TEST_F(SettingsPageTest, PageButtonsSwitchPageAndHeaderOnly) {
    const std::tuple<const char*, const char*, const char*> pages[] = {
        {"snSend", "Send settings", "stSend"},
        {"snMacroReplacement", "Macro Replacement settings", "stMacroReplacement"},
        {"snTextInsert", "Text Insertion formats", "stTextInsert"},
        {"snProgram", "Program settings", "stProgram"},
        {"snMessageBody", "Message Body settings", "stMessageBody"},
        {"snMailSending", "Mail Sending settings", "stMailSending"},
    };
    auto* header = control<QLabel>("sPanel");
    auto* stack = control<QStackedWidget>("sPages");
    EXPECT_EQ(header->text(), "Mail Sending settings");
    EXPECT_EQ(stack->currentWidget()->objectName(), "stMailSending");
    for (auto [button, text, name] : pages) {
        control<QAbstractButton>(button)->click();
        EXPECT_EQ(header->text(), text);
        EXPECT_EQ(stack->currentWidget()->objectName(), name);
    }
    // Looking at another page is not a change to the settings, so neither the mark nor the status
    // may move.
    EXPECT_FALSE(state.changed(Document::Config));
    EXPECT_EQ(state.updates, 0);
    EXPECT_EQ(header->font().pixelSize(), 16);
    EXPECT_TRUE(header->font().bold());
    EXPECT_TRUE(stack->findChild<QTabBar*>() == nullptr);
}

// A screen reader checks a page button through its Toggle action, not a click.
TEST_F(SettingsPageTest, PageButtonsSwitchThroughTheAccessibleToggleAction) {
    auto* stack = control<QStackedWidget>("sPages");
    // Again the starting page comes last, so each of the three actions has a page to change.
    for (auto [button, page] : {std::pair{"snSend", "stSend"}, std::pair{"snMessageBody", "stMessageBody"},
                                std::pair{"snMailSending", "stMailSending"}}) {
        // Qt keeps the interface in a cache of its own, so it is not deleted here.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control(button));
        ASSERT_TRUE(iface && iface->actionInterface()) << button;
        const QString toggle = QAccessibleActionInterface::toggleAction();
        // Checked before the action is run, so that a button without a toggle action is reported
        // as such and not as a page that failed to switch.
        ASSERT_TRUE(iface->actionInterface()->actionNames().contains(toggle)) << button;
        iface->actionInterface()->doAction(toggle);
        // The checked button and the visible page are compared separately, since an action could
        // check the button without bringing up its page.
        EXPECT_TRUE(control<QAbstractButton>(button)->isChecked()) << button;
        EXPECT_EQ(stack->currentWidget()->objectName().toStdString(), page) << button;
    }
    EXPECT_FALSE(state.changed(Document::Config));
}

// Runs one change per control, covering text fields, lists, check boxes and the slider, and
// expects each to mark the settings as changed and to refresh the status.
TEST_F(SettingsPageTest, EveryChangeMarksTheSettingsChanged) {
    // Each change has to move its control away from the default, because Qt sends no change signal
    // for a value that is already set. Priority goes to 0 as its default is 1, and row 2 of the
    // sizes is 7 where the default is 8.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"sServer", [&] { control<QLineEdit>("sServer")->setText("x"); }},
        {"sMacroToDefault", [&] { control<QLineEdit>("sMacroToDefault")->setText("x"); }},
        {"sDateFormat", [&] { control<QComboBox>("sDateFormat")->setCurrentIndex(3); }},
        {"sPriority", [&] { control<QComboBox>("sPriority")->setCurrentIndex(0); }},
        {"sSecurity", [&] { control<QComboBox>("sSecurity")->setCurrentIndex(2); }},
        {"sUser", [&] { control<QLineEdit>("sUser")->setText("ann"); }},
        {"sKeepLog", [&] { control<QAbstractButton>("sKeepLog")->click(); }},
        {"sDupRecip", [&] { control<QAbstractButton>("sDupRecip")->click(); }},
        {"sBar", [&] { control<QSlider>("sBar")->setValue(30); }},
        {"sHints", [&] { control<QAbstractButton>("sHints")->click(); }},
        {"sUseMacros", [&] { control<QAbstractButton>("sUseMacros")->click(); }},
        {"sBold", [&] { control<QAbstractButton>("sBold")->click(); }},
        {"sWordwrap", [&] { control<QAbstractButton>("sWordwrap")->click(); }},
        {"sSize", [&] { control<QListWidget>("sSize")->setCurrentRow(2); }},
        {"sFonts", [&] { control<QListWidget>("sFonts")->setCurrentRow(0); }},
    };
    for (const auto& [name, change] : changes) {
        // Reset before each change, as the mark left by the one before would let a control that
        // reports nothing pass.
        state.markSaved(Document::Config);
        state.updates = 0;
        change();
        EXPECT_TRUE(state.changed(Document::Config)) << name;
        EXPECT_GE(state.updates, 1) << name;
    }
}

// Without an edit field the user can pick entries but not type others, so a value chosen by hand
// is always a valid index. An index outside the list can still come from a file.
TEST_F(SettingsPageTest, ListsAllowOnlyTheirEntries) {
    for (const char* name : {"sDateFormat", "sTimeFormat", "sPriority"})
        EXPECT_FALSE(control<QComboBox>(name)->isEditable());
    EXPECT_EQ(control<QComboBox>("sPriority")->itemText(0), "Highest");
    EXPECT_EQ(control<QComboBox>("sDateFormat")->itemText(1), "Long abreviated months");
    EXPECT_EQ(control<QComboBox>("sTimeFormat")->itemText(4), "Timestamp");
}

TEST_F(SettingsPageTest, TrackBarEndsShowInTheCount) {
    auto* bar = control<QSlider>("sBar");
    EXPECT_EQ(bar->tickInterval(), 5);
    // The slider holds its value between 10 and 80. Moving it to 0 shows 10 and moving it to 500
    // shows 80. The 500 arrives while the bar already stands at 80, so nothing moves and the label
    // must still be right.
    for (auto [moved, shown] :
         {std::pair{0, "10"}, std::pair{80, "80"}, std::pair{500, "80"}, std::pair{10, "10"}}) {
        bar->setValue(moved);
        EXPECT_EQ(control<QLabel>("sbCount")->text(), shown);
        EXPECT_EQ(setting(setting::Insert::BarLength), shown);
    }
}

// Covers cancelling, choosing the same character again, the ampersand and a character outside
// ASCII. The setting and the button's text are checked apart, because they may differ.
TEST_F(SettingsPageTest, BarCharacterComesFromTheCharacterWindow) {
    page->sBarCharClick();  // cancelled
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, "char");
    // The request carries the name of a font as its text.
    EXPECT_EQ(prompts.asked[0].text, "MS Sans Serif");
    EXPECT_EQ(setting(setting::Insert::BarChar), "-");
    EXPECT_FALSE(state.changed(Document::Config));

    prompts.chars.push_back("-");  // the character it already shows still counts as a change
    page->sBarCharClick();
    EXPECT_TRUE(state.changed(Document::Config));

    // Qt takes a single ampersand in a button's text as the mark of a shortcut key, so the face
    // needs two to show one. The setting must still hold one, or bars would be drawn with a
    // doubled character. The click goes through the button here, which also checks that it is
    // connected to the handler.
    prompts.chars.push_back("&");
    control<QAbstractButton>("sBarChar")->click();
    EXPECT_EQ(setting(setting::Insert::BarChar), "&");
    EXPECT_EQ(control<QAbstractButton>("sBarChar")->text(), "&&");  // shown as itself

    // The setting holds the three UTF-8 bytes of the euro sign, while the button shows the one
    // character U+20AC.
    prompts.chars.push_back("\xE2\x82\xAC");
    page->sBarCharClick();
    EXPECT_EQ(setting(setting::Insert::BarChar), "\xE2\x82\xAC");
    EXPECT_EQ(control<QAbstractButton>("sBarChar")->text(), QChar(0x20AC));
}

// The hint a control shows when the mouse rests on it; empty when none shows.
QString hintShownOn(QWidget* control) {
    // The last hint goes at once, not after the fade a moving mouse gets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "qtooltip_label") w->hide();
    // The event Qt sends when the mouse rests is made by hand, so there is no wait for the hover
    // delay. It needs the position both within the control and on the screen.
    QHelpEvent rest(QEvent::ToolTip, QPoint(2, 2), control->mapToGlobal(QPoint(2, 2)));
    // sendEvent returns after the control, and any filter in front of it, has handled the event.
    // The hint can therefore be read in the next line.
    QApplication::sendEvent(control, &rest);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// With hints switched off, an ordinary control of the window must stay silent, three named fields
// must still explain themselves, and another window must not be affected.
TEST_F(SettingsPageTest, HintsSwitchOffExceptForTheAlwaysShownControls) {
    // The window owns this button. It stands for a control that is not part of the settings page
    // but shares its window.
    auto* other = new QPushButton("x", window.get());
    other->setToolTip("hint");
    QPushButton outside("y");  // another window
    outside.setToolTip("elsewhere");
    window->show();
    outside.show();
    const std::pair<const char*, const char*> always[] = {
        {"sServer", "The URL of your SMTP server"},
        {"sFrom", "Your real name"},
        {"sBarChar", "Change the character used for inserted bars"}};
    // Taken while hints are on, so that the empty results further down are known to come from the
    // switch.
    EXPECT_EQ(hintShownOn(control("sLoad")), "Open old configuration settings");
    EXPECT_EQ(hintShownOn(other), "hint");

    // The switch is itself a setting, so using it marks the settings as changed.
    control<QAbstractButton>("sHints")->click();  // off
    EXPECT_TRUE(state.changed(Document::Config));
    EXPECT_EQ(hintShownOn(other), "");
    EXPECT_EQ(hintShownOn(control("sLoad")), "");
    for (auto [name, hint] : always) EXPECT_EQ(hintShownOn(control(name)), hint) << name;
    EXPECT_EQ(hintShownOn(&outside), "elsewhere") << "another window keeps its hints";

    // Switching back must restore the original hint texts, which means that turning hints off may
    // not erase them from the controls.
    control<QAbstractButton>("sHints")->click();  // on
    EXPECT_EQ(hintShownOn(other), "hint");
    EXPECT_EQ(hintShownOn(control("sLoad")), "Open old configuration settings");
    // The hint belongs to the whole application, so it is taken down here before another test can
    // find it still visible.
    QToolTip::hideText();
}

// The box starts ticked, so the first click disables the fields and the second enables them again.
// The box must stay usable in between.
TEST_F(SettingsPageTest, MacroCheckBoxEnablesAllEightFields) {
    const char* fields[] = {"sMacroToName",   "sMacroToDefault",    "sMacroToMail",  "sMacroFromName",
                            "sMacroFromMail", "sMacroOrganization", "sMacroReplyTo", "sMacroSender"};
    auto* use = control<QAbstractButton>("sUseMacros");
    use->click();
    for (const char* f : fields) EXPECT_FALSE(control(f)->isEnabled()) << f;
    EXPECT_TRUE(use->isEnabled());
    EXPECT_TRUE(state.changed(Document::Config));
    use->click();
    for (const char* f : fields) EXPECT_TRUE(control(f)->isEnabled()) << f;
}

// The menu copies the sender's address into whichever of the three fields has the focus when its
// entry is triggered.
TEST_F(SettingsPageTest, CopyMenuCopiesTheFromAddressIntoTheFocusedField) {
    // A widget receives the focus only in an active window, so the window is shown and activated
    // before any field is tried.
    window->show();
    QApplication::setActiveWindow(window.get());
    control<QLineEdit>("sMail")->setText("ann@example.org");
    auto* menu = control<QMenu>("sPopup");
    // The menu has a single entry, and that entry is also the default one.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "&Copy from \"From E-Mail\"");
    EXPECT_EQ(menu->defaultAction(), menu->actions()[0]);

    for (const char* name : {"sOrganization", "sReply", "sSender"}) {
        auto* field = control<QLineEdit>(name);
        field->setText("old");
        field->setFocus();
        // Asserted, because a copy that went nowhere for lack of focus would otherwise look like a
        // fault of the menu.
        ASSERT_EQ(QApplication::focusWidget(), field) << name;
        // Setting the old text above has already marked the settings as changed. Clearing the mark
        // here leaves it to the copy alone to set it again.
        state.markSaved(Document::Config);
        // Sending the signal stands in for a right click. The call returns with the menu open, so
        // the entry can be triggered from here and the menu is closed again by hand.
        emit field->customContextMenuRequested(QPoint(2, 2));
        EXPECT_TRUE(menu->isVisible());
        menu->actions()[0]->trigger();
        menu->hide();
        EXPECT_EQ(field->text(), "ann@example.org") << name;
        EXPECT_TRUE(state.changed(Document::Config)) << name;
    }

    // The menu is opened for one field and the focus then moves to another before the entry is
    // triggered. The field the menu was opened for must keep its text.
    auto* organization = control<QLineEdit>("sOrganization");
    organization->setText("kept");
    page->openPopup(organization, QPoint(0, 0));
    control<QLineEdit>("sServer")->setFocus();  // the field lost the focus meanwhile
    menu->actions()[0]->trigger();
    menu->hide();
    EXPECT_EQ(organization->text(), "kept");
}

// The controls are placed by fixed distances from the right and bottom edges, so each expected
// value is the page size less a constant. At 500 by 300 the server field is 500 - 173 = 327 wide
// and the font list is 375 by 195. At 700 by 420 the same distances give 527 and 575 by 315.
TEST_F(SettingsPageTest, ResizingPlacesTheFieldsAndTheBodyControls) {
    auto* container = control("sContainer");
    window->show();
    for (auto [w, h] : {std::pair{500, 300}, std::pair{700, 420}}) {
        page->resize(w, h);
        // Delivers layout requests that are still waiting in the queue, so that the sizes are
        // final when they are compared.
        QApplication::sendPostedEvents();
        // All the distances below are measured from the container, so the test stops if it does
        // not fill the page.
        ASSERT_EQ(container->size(), QSize(w, h));
        EXPECT_EQ(control("sServer")->width(), w - 173);
        EXPECT_EQ(control("sMacroSender")->width(), w - 173);
        EXPECT_EQ(control("sMacroToDefault")->width(), w - 221);
        EXPECT_EQ(control("sFonts")->size(), QSize(w - 125, h - 105));
        EXPECT_EQ(control("sSize")->x(), w - 118);
        EXPECT_EQ(control("sSize")->height(), h - 105);
        EXPECT_EQ(control("sPreview")->width(), w - 138);
        EXPECT_EQ(control("sPreview")->y(), h - 88);
        // The frame starts 8 pixels above the preview and is 2 pixels wider: at 500 by 300 it is
        // 364 wide from y 204, and the preview is 362 wide from y 212.
        EXPECT_EQ(control("sPrevBevel")->geometry(), QRect(4, h - 96, w - 136, 36));
        EXPECT_EQ(control("sBold")->pos(), QPoint(w - 124, h - 96));
        EXPECT_EQ(control("sItalic")->pos(), QPoint(w - 124, h - 77));
        EXPECT_EQ(control("sWordwrap")->y(), h - 58);
    }
    // The header's height and the width of the button column do not depend on the page size.
    EXPECT_EQ(control("sPanel")->height(), 22);
    EXPECT_EQ(control("sPanelTab")->width(), 64);
}

// A label tied to its field as a buddy gives the field its name for a screen reader. The tie is
// checked, not the position, since a label could stand beside a field without belonging to it.
TEST_F(SettingsPageTest, LabelsNameTheirFields) {
    const std::pair<const char*, const char*> labelled[] = {{"sServer", "SMTP Server"},
                                                            {"sReply", "Reply-To (e-mail)"},
                                                            {"sPriority", "Send priority..."},
                                                            {"sDateFormat", "Date format"},
                                                            {"sBar", "Bar length"},
                                                            {"sMacroToDefault", "Default To name"},
                                                            {"sSecurity", "Security"},
                                                            {"sUser", "User name"},
                                                            {"sPassword", "Password"}};
    for (auto [name, text] : labelled) {
        QLabel* found = nullptr;
        for (auto* label : page->findChildren<QLabel*>())
            if (label->buddy() == control(name)) found = label;
        // Asserted, because the next line reads the text through this pointer.
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->text(), text);
    }
}

// The position in the list is the number kept in the settings file, so the order is fixed: 0 is
// Automatic and 3 is None. Reordering the entries would change the meaning of files already saved.
TEST_F(SettingsPageTest, SecurityOffersItsFourChoicesWithAutomaticFirst) {
    auto* security = control<QComboBox>("sSecurity");
    ASSERT_EQ(security->count(), 4);
    EXPECT_EQ(security->currentIndex(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(security->itemText(i).toStdString(),
                  (std::array<const char*, 4>{"Automatic", "STARTTLS", "SSL/TLS", "None"}[i]));
    load("[Mail]\r\nSecurity=3\r\nUser=ann\r\n");
    EXPECT_EQ(security->currentIndex(), 3);
    EXPECT_EQ(setting(setting::Mail::User), "ann");
    load("[Mail]\r\nSecurity=9\r\n");
    EXPECT_EQ(setting(setting::Mail::Security), "-1")
        << "like every list: an index outside it selects nothing";
}

// The password is not a setting: it is filled from the keyring when the page
// is shown, typing it marks nothing changed, and it goes to the keyring only
// while "Remember password" is ticked, once a login took it.
TEST_F(SettingsPageTest, ThePasswordFieldWorksWithTheKeyringNotTheSettings) {
    // A password store held in memory takes the place of the desktop's keyring.
    qc::test::MemoryPasswordStore store;
    // An entry is found by user and server together, the port included, so the file loaded below
    // has to name exactly the same two.
    store.write("ann", "smtp.x.y:587", "from keyring");
    Credentials credentials(store, prompts);
    page->setCredentials(&credentials);
    load("[Mail]\r\nServer=smtp.x.y:587\r\nUser=ann\r\n");
    auto* password = control<QLineEdit>("sPassword");
    auto* remember = control<QCheckBox>("sRemember");
    EXPECT_TRUE(password->text().isEmpty()) << "the keyring is asked only when the page is seen";
    // Showing the window is what makes the page ask the store. The box is then ticked because an
    // entry was found.
    window->show();
    EXPECT_EQ(password->text(), "from keyring");
    EXPECT_TRUE(remember->isChecked()) << "remembered in an earlier run";
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    // setText clears the field's modified flag, which typing would set. The flag is therefore set
    // by hand before the handler is called.
    password->setText(QString::fromUtf8("p\xC3\xA4ss \xE2\x82\xAC\xE4\xB8\xAD"));
    password->setModified(true);
    page->sPasswordChange();
    EXPECT_FALSE(state.changed(Document::Config));
    // A login gets the new password at once, while the store still holds the old one.
    EXPECT_EQ(credentials.forLogin("ann", "smtp.x.y:587"), "p\xC3\xA4ss \xE2\x82\xAC\xE4\xB8\xAD")
        << "in UTF-8, as a login sends it";
    EXPECT_EQ(store.read("ann", "smtp.x.y:587"), "from keyring") << "kept once a login took it";
    // Reporting a successful login is the step that moves the password into the store, so a
    // mistyped one never replaces a working entry.
    credentials.loginTaken("ann", "smtp.x.y:587");
    EXPECT_EQ(store.read("ann", "smtp.x.y:587"), "p\xC3\xA4ss \xE2\x82\xAC\xE4\xB8\xAD");
    // A second password that no login has taken yet. The steps below follow it while the box is
    // unticked and ticked again.
    password->setText("typed");
    password->setModified(true);
    page->sPasswordChange();

    // Unticking removes the stored entry but not the password in use, so logins go on working
    // until the program ends. Ticking again stores nothing by itself; the next successful login
    // does.
    remember->click();
    EXPECT_FALSE(store.read("ann", "smtp.x.y:587")) << "unticked, the keyring lets it go";
    EXPECT_EQ(credentials.forLogin("ann", "smtp.x.y:587"), "typed") << "kept for the run";
    remember->click();
    EXPECT_FALSE(store.read("ann", "smtp.x.y:587")) << "no login took it yet";
    credentials.loginTaken("ann", "smtp.x.y:587");
    EXPECT_EQ(store.read("ann", "smtp.x.y:587"), "typed");
    EXPECT_FALSE(state.changed(Document::Config));

    // Saves the settings while a password is held and checks that its text is nowhere in the file.
    prompts.files.push_back(dir.file("saved.ini"));
    page->sSaveClick();
    EXPECT_EQ(dir.read("saved.ini").find("typed"), std::string::npos);

    // An entry needs a user, so without one both the password field and its box are disabled.
    control<QLineEdit>("sUser")->clear();
    EXPECT_FALSE(password->isEnabled()) << "no user name, no login";
    EXPECT_FALSE(remember->isEnabled());
}

// While the test runs, its button turns into a cancel button. The test ends in one of three ways:
// a report shown as a message, an exception shown as an error, or an empty result that shows
// nothing.
TEST_F(SettingsPageTest, TestConnectionReportsWhatTheTestFoundAndIsItsOwnCancelMeanwhile) {
    auto* button = control<QAbstractButton>("sTestConnection");
    int cancels = 0;
    std::string shownDuring;
    // The first function is the test and gives the text to show. The second is called when the
    // user asks to cancel.
    page->setConnectionTest(
        [&]() -> std::optional<std::string> {
            shownDuring = button->text().toStdString() + "/" + button->accessibleName().toStdString();
            // This click arrives inside the handler of the first one. It must reach the cancel
            // function and not start a second test, which would call this function again without
            // end.
            button->click();  // what the window's events bring while the test runs
            return "Connection to h:587 works: TLS 1.3, logged in as ann.";
        },
        [&] { ++cancels; });
    // The click returns after the test has ended, so the checks below see the button as it was
    // before and the message already shown. The cancel was merely a request here: the test still
    // returned a text, and that text is reported.
    button->click();
    EXPECT_EQ(shownDuring, "Cancel/Cancel");
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(button->text(), "Test connection");
    EXPECT_EQ(button->accessibleName(), "Test connection");
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].title, "Test connection");
    EXPECT_EQ(prompts.messages()[0].text, "Connection to h:587 works: TLS 1.3, logged in as ann.");
    EXPECT_FALSE(state.changed(Document::Config));
    // A failed test shows its error in the error box, as every handler's error does.
    page->setConnectionTest(
        []() -> std::optional<std::string> {
            throw std::runtime_error("Login refused by the server: 535 no");
        },
        [] {});
    // The exception must not leave the button reading Cancel, so its text is checked after the
    // error as well.
    button->click();
    EXPECT_EQ(prompts.errors, std::vector<std::string>{"Login refused by the server: 535 no"});
    EXPECT_EQ(button->text(), "Test connection");
    // A cancelled test shows nothing.
    page->setConnectionTest([] { return std::optional<std::string>(); }, [] {});
    // Both counts stay at 1, the message from the first run and the error from the second.
    button->click();
    EXPECT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.errors.size(), 1u);
}

}  // namespace
}  // namespace qc::config::test
