/*
 * Ends error texts with a stop: "Disk full" gains one, "Done!" does not.
 */
#include "common/prompts.h"

namespace qc {

std::string errorDisplayText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + ".";
    return message;
}

}  // namespace qc
