#pragma once
// The body editor's lines as the editor holds them: with word wrap on, every
// displayed line is one line. An empty last line (the one after the final line
// break) does not count, so an empty editor holds no lines and one holding a
// single line break holds one empty line.
#include <QString>
#include <string>
#include <vector>

class QPlainTextEdit;

namespace qc::message {

std::vector<std::string> displayedLines(const QPlainTextEdit& editor);

// The editor's lines as typed, whatever word wrap shows: each paragraph (and
// each forced line break inside one) ends a line; the empty last line does not
// count, as above.
std::vector<std::string> typedLines(const QPlainTextEdit& editor);

// The editor text that holds these lines: each followed by a line break.
QString editorTextOf(const std::vector<std::string>& lines);

}  // namespace qc::message
