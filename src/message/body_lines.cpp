#include "message/body_lines.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include "common/text.h"

namespace qc::message {
namespace {

// A forced line break inside a paragraph ends its display line; it is no
// character of the line.
std::string lineText(QString text) {
    text.remove(QChar::LineSeparator);
    return fromQString(text);
}

}  // namespace

std::vector<std::string> displayedLines(const QPlainTextEdit& editor) {
    const QTextDocument* doc = editor.document();
    QAbstractTextDocumentLayout* docLayout = doc->documentLayout();
    std::vector<std::string> lines;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        QTextLayout* layout = block.layout();
        // The editor lays out only what it has shown; asking for a block's
        // rectangle lays that block out at the editor's width.
        if (layout->lineCount() == 0) docLayout->blockBoundingRect(block);
        const int count = layout->lineCount();
        if (count == 0) {
            for (const QString& part : text.split(QChar::LineSeparator)) lines.push_back(fromQString(part));
            continue;
        }
        for (int i = 0; i < count; ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.push_back(lineText(text.mid(line.textStart(), line.textLength())));
        }
    }
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::vector<std::string> typedLines(const QPlainTextEdit& editor) {
    std::vector<std::string> lines;
    const QTextDocument* doc = editor.document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (const QString& part : block.text().split(QChar::LineSeparator))
            lines.push_back(fromQString(part));
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

QString editorTextOf(const std::vector<std::string>& lines) {
    QString text;
    std::size_t size = 0;
    for (const auto& line : lines) size += line.size() + 1;
    text.reserve(static_cast<qsizetype>(size));
    for (const auto& line : lines) {
        text += toQString(line);
        text += '\n';
    }
    return text;
}

}  // namespace qc::message
