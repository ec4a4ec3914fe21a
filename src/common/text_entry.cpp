#include "common/text_entry.h"

#include <QLineEdit>
#include <QMimeData>
#include <QTextDocument>
#include <QValidator>

namespace qc {
namespace {

// A validator that accepts every text, mended: the line edit takes the text
// a validator hands back.
class NulBlanker : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        if (input.contains(QChar(0))) input = withoutNuls(std::move(input));
        return Acceptable;
    }
};

}  // namespace

QString withoutNuls(QString text) {
    return text.replace(QChar(0), QChar(' '));
}

void keepNulsOut(QLineEdit& field) {
    field.setValidator(new NulBlanker(&field));
}

QString TextEntryEditor::text() const {
    QString text = document()->toRawText();
    for (QChar& c : text) {
        switch (c.unicode()) {
            case QChar::ParagraphSeparator:
            case QChar::LineSeparator:
            case 0xFDD0:  // the start and end marks of a frame
            case 0xFDD1: c = u'\n'; break;
            default: break;
        }
    }
    return text;
}

void TextEntryEditor::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText() || !source->text().contains(QChar(0))) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QMimeData mended;
    mended.setText(withoutNuls(source->text()));
    QPlainTextEdit::insertFromMimeData(&mended);
}

}  // namespace qc
