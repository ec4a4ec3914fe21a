#pragma once
// A mail as a value: its envelope and its message as a tree of MIME parts,
// each part its header fields and either its body or its children. Nothing
// here is encoded or folded yet: the one writer (writeMessage) does that as
// the lines go out.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qc::transport {

// A header field as its writer is to write it.
struct HeaderField {
    enum class Kind {
        Text,        // free text: any word may go as an encoded word (Subject)
        Address,     // mailboxes: names encoded or quoted, addresses as they stand
        Parameters,  // a value with parameters, folded after a ";" (Content-Type of a file)
        Line,        // a whole extra line, "Name: value" in value, made safe and folded when too long
        AsIs,        // "Name: value" exactly, known to be safe (Date, Content-ID)
    };
    std::string name;
    std::string value;
    Kind kind = Kind::AsIs;
};

// A file's bytes in base64, encoded once for every mail that carries it;
// the raw bytes are not kept.
struct EncodedFile {
    std::string base64;  // without line breaks
    std::size_t bytes = 0;
};

enum class BodyEncoding {
    AsIs,             // the lines go as they stand (a message without MIME)
    QuotedPrintable,  // each text line encoded, soft breaks within 76 characters
    Base64,           // the encoded file, cut into lines
};

struct MimePart {
    std::vector<HeaderField> headers;
    // A leaf: its text lines (AsIs, QuotedPrintable) or its encoded file (Base64).
    BodyEncoding encoding = BodyEncoding::AsIs;
    std::vector<std::string> lines;
    std::shared_ptr<const EncodedFile> file;
    // A multipart: its boundary and its parts, in order.
    std::string boundary;
    std::vector<MimePart> children;

    // The first field of that name (ASCII case ignored), or null.
    const HeaderField* field(std::string_view name) const;
    HeaderField* field(std::string_view name);
};

// One mail ready to go: the envelope's addresses alone, and the message.
struct ComposedMail {
    std::string envelopeSender;
    std::vector<std::string> envelopeRecipients;
    MimePart message;
};

// Where the writer puts each line of a message, without its line end.
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void line(std::string_view text) = 0;
};

// Writes the part as the lines of a message: its header fields (encoded and
// folded), an empty line, then its body encoded, or each child after a
// delimiter line and the closing delimiter.
void writeMessage(const MimePart& part, LineSink& out);
// The same lines in a list.
std::vector<std::string> messageLines(const MimePart& part);

}  // namespace qc::transport
