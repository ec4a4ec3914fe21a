/*
 * Lets a field answer the shortcuts of its context menu. takeMenuKeys installs an event filter on
 * the field, which looks up each key press in the menu as it stands at that moment, so items
 * changed later are seen.
 */
#include "common/menu_keys.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>

namespace qc {
namespace {

class MenuKeys : public QObject {
public:
    // The field is the parent and deletes the filter with itself. The menu is held by reference
    // and must live as long as the field gets keys.
    MenuKeys(QWidget& field, QMenu& menu) : QObject(&field), menu_(menu) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Without the keypad flag, Del on the keypad matches a Ctrl+Del shortcut too.
        const QKeySequence pressed(
            QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        QAction* action = find(menu_, pressed);
        if (!action) return false;
        // The override claims the key for the field, the press runs the item.
        if (event->type() == QEvent::KeyPress) action->trigger();
        event->accept();
        return true;
    }

private:
    static QAction* find(const QMenu& menu, const QKeySequence& pressed) {
        for (QAction* action : menu.actions()) {
            if (const QMenu* sub = action->menu())
                if (QAction* found = find(*sub, pressed)) return found;
            // A disabled item is passed over, and if nothing else matches, the key goes on to the
            // field.
            if (!action->shortcut().isEmpty() && action->shortcut() == pressed && action->isEnabled())
                return action;
        }
        return nullptr;
    }

    QMenu& menu_;
};

}  // namespace

void takeMenuKeys(QWidget& field, QMenu& menu) {
    field.installEventFilter(new MenuKeys(field, menu));
}

}  // namespace qc
