#include "message/text_insertion.h"

#include "common/list_file.h"

namespace qc::message {

std::string barText(std::string_view barChar, long length) {
    if (barChar.empty() || length <= 0) return {};
    return std::string(static_cast<std::size_t>(length), barChar.front());
}

std::string fileInsertionText(std::string_view bytes) { return formatListText(parseListText(bytes)); }

}  // namespace qc::message
