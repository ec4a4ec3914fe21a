// The one writer of a mail's lines: header fields encoded and folded, text in
// quoted-printable, files in base64 lines, multiparts with their delimiters.
#include <algorithm>

#include "transport/encoded_words.h"
#include "transport/ip_misc.h"
#include "transport/mail_header.h"
#include "transport/mime_part.h"

namespace qc::transport {

namespace {

constexpr std::size_t kLongestQuotedLine = 76;

void writeField(const HeaderField& field, std::vector<std::string>& lines) {
    switch (field.kind) {
        case HeaderField::Kind::Text: appendHeader(lines, field.name, field.value, HeaderKind::Text); break;
        case HeaderField::Kind::Address:
            appendHeader(lines, field.name, field.value, HeaderKind::Address);
            break;
        case HeaderField::Kind::Parameters: appendParameterHeader(lines, field.name, field.value); break;
        case HeaderField::Kind::Line: appendHeaderLine(lines, field.value); break;
        case HeaderField::Kind::AsIs: lines.push_back(field.name + ": " + field.value); break;
    }
}

// One body line as quoted-printable lines of at most 76 characters: soft line
// breaks never split an "=XX", and a line break or a blank at the end of the
// line is encoded so that it survives the way.
void writeQuotedPrintable(std::string_view line, LineSink& out) {
    std::string encoded = eight2seven_quoteprint(line);
    if (std::any_of(encoded.begin(), encoded.end(), [](char c) { return c == '\r' || c == '\n'; })) {
        std::string spelt;
        for (char c : encoded) spelt += c == '\r' ? "=0D" : c == '\n' ? "=0A" : std::string(1, c);
        encoded = std::move(spelt);
    }
    if (!encoded.empty() && (encoded.back() == ' ' || encoded.back() == '\t')) {
        const char* code = encoded.back() == ' ' ? "=20" : "=09";
        encoded.pop_back();
        encoded += code;
    }
    // Every "=" here starts an escape: a literal one is written "=3D".
    std::string_view rest = encoded;
    std::string soft;
    while (rest.size() > kLongestQuotedLine) {
        std::size_t cut = kLongestQuotedLine - 1;
        if (rest[cut - 1] == '=')
            cut -= 1;
        else if (rest[cut - 2] == '=')
            cut -= 2;
        soft.assign(rest.substr(0, cut));
        soft += '=';
        out.line(soft);
        rest.remove_prefix(cut);
    }
    out.line(rest);
}

void writeBase64(const EncodedFile& file, LineSink& out) {
    const std::string_view text = file.base64;
    const std::size_t length = base64Length(kBase64LineBytes);
    for (std::size_t at = 0; at < text.size(); at += length) out.line(text.substr(at, length));
}

void writePart(const MimePart& part, LineSink& out, std::vector<std::string>& scratch) {
    scratch.clear();
    for (const HeaderField& field : part.headers) writeField(field, scratch);
    for (const std::string& line : scratch) out.line(line);
    out.line({});
    if (!part.boundary.empty() || !part.children.empty()) {
        const std::string delimiter = "--" + part.boundary;
        for (const MimePart& child : part.children) {
            out.line({});
            out.line(delimiter);
            writePart(child, out, scratch);
        }
        out.line({});
        out.line(delimiter + "--");
        return;
    }
    switch (part.encoding) {
        case BodyEncoding::AsIs:
            for (const std::string& line : part.lines) out.line(line);
            break;
        case BodyEncoding::QuotedPrintable:
            for (const std::string& line : part.lines) writeQuotedPrintable(line, out);
            break;
        case BodyEncoding::Base64:
            if (part.file) writeBase64(*part.file, out);
            break;
    }
}

class LineList : public LineSink {
public:
    std::vector<std::string> lines;
    void line(std::string_view text) override { lines.emplace_back(text); }
};

}  // namespace

const HeaderField* MimePart::field(std::string_view name) const {
    const auto found = std::find_if(headers.begin(), headers.end(), [&](const HeaderField& f) {
        return asciiLower(f.name) == asciiLower(name);
    });
    return found == headers.end() ? nullptr : &*found;
}

HeaderField* MimePart::field(std::string_view name) {
    return const_cast<HeaderField*>(static_cast<const MimePart&>(*this).field(name));
}

void writeMessage(const MimePart& part, LineSink& out) {
    std::vector<std::string> scratch;
    writePart(part, out, scratch);
}

std::vector<std::string> messageLines(const MimePart& part) {
    LineList list;
    writeMessage(part, list);
    return std::move(list.lines);
}

}  // namespace qc::transport
