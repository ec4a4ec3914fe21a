// The MIME multipart writer: file parts in base64 and the text part in
// quoted-printable, then the mail is composed and sent.
#include "transport/mime.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "transport/encoded_words.h"
#include "transport/file_error.h"
#include "transport/ip_misc.h"
#include "transport/mail.h"
#include "transport/mail_header.h"
#include "transport/scope_end.h"

namespace qc::transport {

namespace {

constexpr std::size_t kLongestQuotedLine = 76;
// Lines the message writer puts in front of the body as a rule: the header.
constexpr std::size_t kHeaderRoom = 32;

bool hasEightBit(const std::vector<std::string>& lines) {
    return !std::all_of(lines.begin(), lines.end(), [](const std::string& line) { return isAscii(line); });
}

// Reads into the storage data already has, so that a file attached to every
// mail of a job keeps one buffer.
void readWholeFile(const std::string& path, std::string& data) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw EFileError::cannotOpen(path);
    const std::streamoff size = in.tellg();
    if (size > 0) {
        data.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(data.data(), size);
        if (in.gcount() != size) throw EFileError::cannotOpen(path);
    } else {
        in.seekg(0);
        data.assign(std::istreambuf_iterator<char>(in), {});
        if (in.bad()) throw EFileError::cannotOpen(path);
    }
}

// Lines written one after another into a list whose strings may already
// hold storage from an earlier mail; finish() drops the lines not written.
class LineWriter {
public:
    explicit LineWriter(std::vector<std::string>& lines) : lines_(lines) {}
    // The next line, empty.
    std::string& next() {
        if (used_ == lines_.size()) lines_.emplace_back();
        std::string& line = lines_[used_++];
        line.clear();
        return line;
    }
    void add(std::string_view text) { next().assign(text); }
    void finish() { lines_.resize(used_); }

private:
    std::vector<std::string>& lines_;
    std::size_t used_ = 0;
};

void appendBase64(std::string_view data, LineWriter& out) {
    for (std::size_t at = 0; at < data.size(); at += kBase64LineBytes) {
        const std::string_view chunk = data.substr(at, kBase64LineBytes);
        std::string& line = out.next();
        line.resize(base64Length(chunk.size()));
        encodeBase64Chunk(chunk, line.data());
    }
}

// One body line as quoted-printable lines of at most 76 characters: soft line
// breaks never split an "=XX", and a line break or a blank at the end of the
// line is encoded so that it survives the way.
void appendQuotedPrintable(std::string_view line, LineWriter& out) {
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
    while (rest.size() > kLongestQuotedLine) {
        std::size_t cut = kLongestQuotedLine - 1;
        if (rest[cut - 1] == '=')
            cut -= 1;
        else if (rest[cut - 2] == '=')
            cut -= 2;
        std::string& soft = out.next();
        soft.append(rest.substr(0, cut));
        soft += '=';
        rest.remove_prefix(cut);
    }
    out.add(rest);
}

std::string boundaryFor(std::int64_t now, IpAddress address) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(address));
    return std::to_string(now) + hex + "==";
}

}  // namespace

T_Mime::~T_Mime() {
    try {
        ClearAttachments();
    } catch (...) {
    }
}

void T_Mime::reuseLines(std::vector<std::string>&& spent) {
    spare_ = std::move(spent);
    spent.clear();
}

void T_Mime::ClearAttachments() {
    for (auto& part : Attachments)
        if (part.Data.capacity() > 0) spareData_.push_back(std::move(part.Data));
    Attachments.clear();
    HtmlLines.clear();
    Pictures.clear();
}

std::string T_Mime::AddPicture(const std::string& path) {
    std::shared_ptr<const T_InlinePicture> picture = pictures_.picture(path);
    const bool shown =
        std::any_of(Pictures.begin(), Pictures.end(), [&](const auto& p) { return p == picture; });
    if (!shown) Pictures.push_back(picture);
    return picture->ContentId;
}

int T_Mime::AddAttachment(const std::string& path, const std::string& name) {
    const std::string fileName = name.empty() ? filename_of(path) : name;
    T_Attachment part;
    part.ContentType = attachmentType(fileName);
    part.Encoding = peBase64;
    if (!spareData_.empty()) {
        part.Data = std::move(spareData_.back());
        spareData_.pop_back();
    }
    readWholeFile(path, part.Data);
    part.Disposition = attachmentDisposition(fileName);
    Attachments.push_back(std::move(part));
    return static_cast<int>(Attachments.size()) - 1;
}

int T_Mime::AddTextPart(const std::vector<std::string>& lines) {
    return AddTextPart(std::vector<std::string>(lines));
}

int T_Mime::AddTextPart(std::vector<std::string>&& lines) {
    T_Attachment part;
    part.ContentType = hasEightBit(lines) ? "text/plain; charset=\"utf-8\"" : "text/plain";
    part.Encoding = peQuotedPrintable;
    part.Lines = std::move(lines);
    Attachments.push_back(std::move(part));
    return static_cast<int>(Attachments.size()) - 1;
}

void T_Mime::DeleteAttachment(int index) {
    if (index >= 0 && index < static_cast<int>(Attachments.size()))
        Attachments.erase(Attachments.begin() + index);
}

void T_Mime::Execute() {
    if (!Mail) return;
    spareData_.clear();
    Boundary = boundaryFor(localNow(), my_ip_address());
    int textPart = -1;
    const AtScopeEnd removeTextPart([&] { DeleteAttachment(textPart); });
    // The levels of the tree, outermost first: the files, the pictures, the
    // two forms of the text. A plain mail is one multipart/mixed of its parts.
    enum class Level { Mixed, Related, Alternative };
    std::vector<Level> levels;
    // Without a text there is nothing to render: the mail goes plain.
    const bool formatted = !HtmlLines.empty() && !Mail->Body.empty();
    // The text part is not among them yet.
    const bool hasFiles = !Attachments.empty();
    if (!formatted || hasFiles) levels.push_back(Level::Mixed);
    if (formatted && !Pictures.empty()) levels.push_back(Level::Related);
    if (formatted) levels.push_back(Level::Alternative);
    // A nested boundary starts with a letter of its own, so that no boundary
    // begins with another.
    const auto boundaryOf = [&](std::size_t level) {
        static constexpr const char* prefixes[] = {"", "r", "a"};
        return level == 0 ? Boundary : prefixes[static_cast<int>(levels[level])] + Boundary;
    };
    const auto typeOf = [&](std::size_t level) {
        const std::string boundary = "; boundary=\"" + boundaryOf(level) + "\"";
        switch (levels[level]) {
            case Level::Mixed: return "multipart/mixed" + boundary;
            case Level::Related: return "multipart/related" + boundary + "; type=\"multipart/alternative\"";
            case Level::Alternative: return "multipart/alternative" + boundary;
        }
        return std::string();
    };
    Mail->Header.push_back("MIME-Version: 1.0");
    Mail->Header.push_back("Content-Type: " + typeOf(0));
    Mail->Header.push_back("Content-Transfer-Encoding: 7bit");
    // The body lines move into the text part, and back once the mail is sent.
    if (!Mail->Body.empty()) textPart = AddTextPart(std::move(Mail->Body));
    Mail->Body.clear();
    const AtScopeEnd restoreBody([&] {
        if (textPart >= 0 && Mail->Body.empty()) Mail->Body = std::move(Attachments[textPart].Lines);
    });
    if (!Mail->deliverable()) return;

    T_Attachment html;
    if (formatted) {
        html.ContentType = "text/html; charset=\"utf-8\"";
        html.Encoding = peQuotedPrintable;
        html.Lines = std::move(HtmlLines);
    }
    const AtScopeEnd restoreHtml([&] {
        if (formatted) HtmlLines = std::move(html.Lines);
    });

    // The lines go into the storage of the last mail's lines where there is
    // some, and the list has room for the header from the start: one
    // allocation for the lines of a large file, not a doubling of them.
    std::vector<std::string> body = std::move(spare_);
    spare_.clear();
    std::size_t expected = 2 + kHeaderRoom + 8 * levels.size() + html.Lines.size();
    for (const auto& part : Attachments)
        expected += 6 + (part.Encoding == peBase64 ? base64LineCount(part.Data.size()) : part.Lines.size());
    for (const auto& picture : Pictures) expected += 7 + picture->Base64Lines.size();
    body.reserve(expected);
    LineWriter out(body);
    const auto delimiter = [&](std::size_t level) {
        out.next();
        out.next().append("--").append(boundaryOf(level));
    };
    const auto writePart = [&](const T_Attachment& part) {
        // A long file name's lines are folded to keep within the limit of a mail line.
        std::vector<std::string> fields;
        appendParameterHeader(fields, "Content-Type", part.ContentType);
        if (!part.Disposition.empty()) appendParameterHeader(fields, "Content-Disposition", part.Disposition);
        for (const auto& line : fields) out.add(line);
        out.add(part.Encoding == peBase64 ? "Content-Transfer-Encoding: base64"
                                          : "Content-Transfer-Encoding: quoted-printable");
        out.next();
        if (part.Encoding == peBase64) {
            appendBase64(part.Data, out);
        } else {
            for (const auto& line : part.Lines) appendQuotedPrintable(line, out);
        }
    };
    const auto writePicture = [&](const T_InlinePicture& picture) {
        out.next().append("Content-Type: ").append(picture.ContentType);
        std::vector<std::string> disposition;
        appendParameterHeader(disposition, "Content-Disposition", picture.Disposition);
        for (const auto& line : disposition) out.add(line);
        out.next().append("Content-ID: <").append(picture.ContentId).append(">");
        out.add("Content-Transfer-Encoding: base64");
        out.next();
        for (const auto& line : picture.Base64Lines) out.add(line);
    };
    // Each level holds the next as its first part.
    const auto writeLevel = [&](std::size_t level, const auto& self) -> void {
        if (level > 0) {
            out.next().append("Content-Type: ").append(typeOf(level));
            out.next();
        }
        switch (levels[level]) {
            case Level::Alternative:
                delimiter(level);
                writePart(Attachments[static_cast<std::size_t>(textPart)]);
                delimiter(level);
                writePart(html);
                break;
            case Level::Related:
                delimiter(level);
                self(level + 1, self);
                for (const auto& picture : Pictures) {
                    delimiter(level);
                    writePicture(*picture);
                }
                break;
            case Level::Mixed:
                if (level + 1 < levels.size()) {
                    delimiter(level);
                    self(level + 1, self);
                }
                for (std::size_t i = 0; i < Attachments.size(); ++i) {
                    if (formatted && static_cast<int>(i) == textPart) continue;
                    delimiter(level);
                    writePart(Attachments[i]);
                }
                break;
        }
        out.next();
        out.next().append("--").append(boundaryOf(level)).append("--");
    };
    writeLevel(0, writeLevel);
    out.finish();

    // The mail is composed into one value around the multipart lines and
    // sent; a mail that fails leaves them as the mail's body, as the caller
    // finds them then.
    const std::size_t multipartLines = body.size();
    TComposedMail mail;
    try {
        mail = Mail->compose(std::move(body));
        Mail->deliver(mail);
    } catch (...) {
        // compose takes the body lines only once it has the header, so
        // they are still in body when it failed.
        std::vector<std::string>& lines = mail.Lines.empty() ? body : mail.Lines;
        if (lines.size() >= multipartLines)
            Mail->Body.assign(
                std::make_move_iterator(lines.end() - static_cast<std::ptrdiff_t>(multipartLines)),
                std::make_move_iterator(lines.end()));
        throw;
    }
}

}  // namespace qc::transport
