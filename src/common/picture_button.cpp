/*
 * Builds a flat tool button owned by its parent; name also selects the icon, so it must match the
 * picture table.
 */
#include "common/picture_button.h"

#include "common/icons.h"

namespace qc {

QToolButton* pictureButton(QWidget* parent, const char* name, const char* hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setIcon(iconForButton(name));
    button->setAutoRaise(true);
    return button;
}

}  // namespace qc
