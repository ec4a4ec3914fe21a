#pragma once
// Reading one SMTP connection as it crossed the wire: its commands, the mail
// between DATA and the final ".", and the mail as Python's email package
// parses it.
#include <string>
#include <vector>

namespace qc::robustness {

struct WireMail {
    bool bareLineEnds = false;          // a CR or LF that is not part of CR LF
    std::vector<std::string> commands;  // every line the client sent outside the data
    std::vector<std::string> data;      // the mail lines with their doubled dots undone
    std::vector<std::pair<std::string, std::string>> headers;  // as the parser reads them
    struct Part {
        std::string type, filename, payload;
        bool hasFilename = false;
        std::vector<std::string> headers;  // the part's header field names
    };
    std::vector<Part> parts;
    std::vector<std::string> defects;
};

// The lines of raw bytes at CR LF; a CR or LF standing alone is kept in its line.
std::vector<std::string> wireLines(const std::string& bytes);

// The bytes a client sent over one connection, its mail parsed.
WireMail readWire(const std::string& bytes);

}  // namespace qc::robustness
