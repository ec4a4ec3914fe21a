#pragma once
// The keys a context menu shows beside its items (Ctrl+X "Cut", Ctrl+Del
// "Clear") work while the menu's field has the keyboard focus, run the items'
// handlers, and take the key away from the field's own key handling.
class QMenu;
class QWidget;

namespace qc {

void takeMenuKeys(QWidget& field, QMenu& menu);

}  // namespace qc
