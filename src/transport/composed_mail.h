#pragma once
// One mail composed and ready to go, as the message writer hands it to the
// SMTP component.
#include <string>
#include <vector>

namespace qc::transport {

struct TComposedMail {
    std::string EnvelopeSender;
    std::vector<std::string> EnvelopeRecipients;
    // The header, an empty line, the body; without line ends.
    std::vector<std::string> Lines;
};

}  // namespace qc::transport
