#pragma once
// Text as it enters a document through the controls that hold it. A NUL
// cannot be stored: the reading rules end a file's text there, so everything
// after it would be gone on the next load. It goes in as a blank, as the
// other characters a file cannot hold.
#include <QPlainTextEdit>
#include <QString>

class QLineEdit;
class QMimeData;

namespace qc {

QString withoutNuls(QString text);

// The field turns a NUL into a blank whenever its text changes: typed,
// pasted, dropped or set.
void keepNulsOut(QLineEdit& field);

// A multi-line editor that turns a pasted or dropped NUL into a blank.
class TextEntryEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

    // The text as it stands, lines separated by LF. Unlike toPlainText() it
    // keeps every no-break space, which text from web pages and word
    // processors carries.
    QString text() const;

protected:
    void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace qc
