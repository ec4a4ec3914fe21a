#pragma once
// A value put into a Markdown text (a field, a macro's result) shows as
// written: it is never read as markup.
#include <string>
#include <string_view>

namespace qc::format {

// Every ASCII punctuation character of the value gets a backslash, which
// Markdown reads as that character itself, in text and in a link's address
// alike; a line break inside the value becomes a space, so that the value
// cannot begin a block (a heading, a list, a quote) on a line of its own.
std::string escapeMarkdown(std::string_view value);

}  // namespace qc::format
