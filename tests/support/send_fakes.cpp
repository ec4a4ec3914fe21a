/*
 * Takes a fake message's lines from shownLines, or else splits its body.
 */
#include "support/send_fakes.h"

#include "sending/compose.h"

namespace qc::sending::test {

std::vector<std::string> FakeMessage::bodyLines() const {
    return shownLines.empty() ? splitLines(body) : shownLines;
}

}  // namespace qc::sending::test
