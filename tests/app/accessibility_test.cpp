// Walks the accessibility tree of every window and checks that each control a
// person can use has a name, and that no two controls of one role share a name
// within one window: a screen reader user must be able to tell them apart.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QWidget>
#include <map>
#include <set>

#include "addresses/progress_form.h"
#include "app/about_form.h"
#include "app/main_form_fixture.h"
#include "message/char_form.h"
#include "sending/preview_form.h"
#include "sending/send_job.h"

namespace qc::app::test {
namespace {

bool usable(QAccessible::Role role) {
    switch (role) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::EditableText:
        case QAccessible::List:
        case QAccessible::Table:
        case QAccessible::Slider:
        case QAccessible::SpinBox:
        case QAccessible::ProgressBar:
        case QAccessible::PageTabList:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown: return true;
        default: return false;
    }
}

// Problems found in one window, one text each.
std::vector<std::string> check(QWidget* window) {
    std::vector<std::string> problems;
    std::map<std::pair<int, QString>, QString> seen;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        if (!iface || !usable(iface->role())) continue;
        // Parts of a composite control (a combo box's own line edit, a
        // scroll area's bars) are named by their owner.
        if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
        const QString name = iface->text(QAccessible::Name).trimmed();
        const std::string id = w->objectName().toStdString();
        if (name.isEmpty()) {
            problems.push_back(id + " has no accessible name");
            continue;
        }
        auto key = std::make_pair(static_cast<int>(iface->role()), name);
        auto [it, fresh] = seen.emplace(key, w->objectName());
        if (!fresh)
            problems.push_back(id + " shares the name \"" + name.toStdString() + "\" with " +
                               it->second.toStdString());
    }
    return problems;
}

TEST_F(MainFormTest, EveryWindowNamesEachControlOnce) {
    start();
    TAboutForm about(form.get());
    message::TCharForm chars(form.get());
    addresses::TProgressForm progress(form.get());
    QWidget* windows[] = {form.get(), &chars,    &form->sendJob().sendForm(),
                          &about,     &progress, &form->previewForm()};
    for (QWidget* window : windows) {
        const auto problems = check(window);
        std::string all;
        for (const auto& p : problems) all += "\n  " + p;
        EXPECT_TRUE(problems.empty()) << window->objectName().toStdString() << ":" << all;
    }
}

TEST_F(MainFormTest, IconOnlyButtonsCarryTheirHintsAsNames) {
    start();
    const std::pair<const char*, const char*> hints[] = {
        {"gAdd", "Add adress"},
        {"rExecute", "Send message to recipients"},
        {"sLoad", "Open old configuration settings"},
        {"mClear", "Clear message"},
        {"aAdd", "Add attachment"},
        {"gImport", "Import adress(es)"},
    };
    for (auto [name, hint] : hints) {
        QWidget* w = control(name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->accessibleName().toStdString(), hint) << name;
        EXPECT_EQ(w->toolTip().toStdString(), hint) << name;
    }
}

}  // namespace
}  // namespace qc::app::test
