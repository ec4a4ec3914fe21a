/*
 * Builds inserted texts as plain strings, apart from any editor.
 */
#include "message/text_insertion.h"

#include "common/list_file.h"
#include "common/utf8.h"

namespace qc::message {

std::string barText(std::string_view barChar, long length) {
    if (barChar.empty() || length <= 0) return {};
    // Cuts at the character's full UTF-8 length, never inside it: "=-" with length 3 gives "===".
    const std::string_view first = barChar.substr(0, utf8At(barChar, 0).length);
    std::string bar;
    bar.reserve(first.size() * static_cast<std::size_t>(length));
    for (long i = 0; i < length; ++i) bar += first;
    return bar;
}

std::string fileInsertionText(std::string_view text) {
    return formatListText(parseListText(text));
}

}  // namespace qc::message
