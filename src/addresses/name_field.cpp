#include "addresses/name_field.h"

#include <QFocusEvent>

namespace qc::addresses {

void NameField::focusOutEvent(QFocusEvent* event) {
    const int start = selectionStart();
    const int length = selectionLength();
    const int cursor = cursorPosition();
    QLineEdit::focusOutEvent(event);
    if (start < 0 || length == 0) return;
    // Select from the far end towards the cursor, so the caret stays where it was.
    if (cursor == start)
        setSelection(start + length, -length);
    else
        setSelection(start, length);
}

}  // namespace qc::addresses
