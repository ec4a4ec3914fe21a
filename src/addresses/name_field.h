#pragma once
// The edit field above the group list: its selection stays, and stays
// visible, when the field loses the focus, so that a search started from
// the list still shows what was searched for.
#include <QLineEdit>

namespace qc::addresses {

class NameField : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace qc::addresses
