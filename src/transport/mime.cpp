// The MIME multipart writer: file parts in base64 and the text part in
// quoted-printable, then the mail is composed and sent.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "common/file_error.h"
#include "transport/mail_header.h"
#include "transport/scope_end.h"
#include "transport/tcpip.h"

namespace qc::transport {

namespace {

constexpr std::size_t kLongestQuotedLine = 76;

bool hasEightBit(const std::vector<std::string>& lines) {
    for (const auto& line : lines)
        for (char c : line)
            if (static_cast<unsigned char>(c) >= 128) return true;
    return false;
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw FileError::cannotOpen(path);
    std::string data;
    const std::streamoff size = in.tellg();
    if (size > 0) {
        data.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(data.data(), size);
        if (in.gcount() != size) throw FileError::cannotOpen(path);
    } else {
        in.seekg(0);
        data.assign(std::istreambuf_iterator<char>(in), {});
        if (in.bad()) throw FileError::cannotOpen(path);
    }
    return data;
}

// One body line as quoted-printable lines of at most 76 characters: soft line
// breaks never split an "=XX", and a line break or a blank at the end of the
// line is encoded so that it survives the way.
void appendQuotedPrintable(std::string_view line, std::vector<std::string>& out) {
    const std::string encoded = eight2seven_quoteprint(line);
    std::string current;
    current.reserve(kLongestQuotedLine);
    auto put = [&](std::string_view piece) {
        if (current.size() + piece.size() > kLongestQuotedLine - 1) {
            current += '=';
            out.push_back(std::move(current));
            current.clear();
            current.reserve(kLongestQuotedLine);
        }
        current += piece;
    };
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        const bool last = i + 1 == encoded.size();
        if (c == '=') {
            put(std::string_view(encoded).substr(i, 3));
            i += 2;
        } else if (c == '\r' || c == '\n') {
            put(c == '\r' ? "=0D" : "=0A");
        } else if (last && (c == ' ' || c == '\t')) {
            put(c == ' ' ? "=20" : "=09");
        } else if (last && current.size() + 1 <= kLongestQuotedLine) {
            current += c;
        } else {
            put(std::string_view(&encoded[i], 1));
        }
    }
    out.push_back(std::move(current));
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

void T_Mime::ClearAttachments() { Attachments.clear(); }

int T_Mime::AddAttachment(const std::string& path) {
    T_Attachment part;
    part.ContentType = "application/octet-stream";
    part.Encoding = peBase64;
    part.Data = readWholeFile(path);
    part.Disposition = attachment_disposition(filename_of(path));
    Attachments.push_back(std::move(part));
    return static_cast<int>(Attachments.size()) - 1;
}

int T_Mime::AddTextPart(const std::vector<std::string>& lines) {
    T_Attachment part;
    part.ContentType = hasEightBit(lines) ? "text/plain; charset=\"windows-1252\"" : "text/plain";
    part.Encoding = peQuotedPrintable;
    part.Lines = lines;
    Attachments.push_back(std::move(part));
    return static_cast<int>(Attachments.size()) - 1;
}

void T_Mime::DeleteAttachment(int index) {
    if (index >= 0 && index < static_cast<int>(Attachments.size())) Attachments.erase(Attachments.begin() + index);
}

void T_Mime::Execute() {
    if (!Mail) return;
    Boundary = boundaryFor(local_now(), my_ip_address());
    std::vector<std::string> original;
    int textPart = -1;
    const AtScopeEnd removeTextPart([&] { DeleteAttachment(textPart); });
    Mail->Header.push_back("MIME-Version: 1.0");
    Mail->Header.push_back("Content-Type: multipart/mixed; boundary=\"" + Boundary + "\"");
    Mail->Header.push_back("Content-Transfer-Encoding: 7bit");
    original = std::move(Mail->Body);
    Mail->Body.clear();
    if (!original.empty()) textPart = AddTextPart(original);

    std::vector<std::string>& body = Mail->Body;
    for (const auto& part : Attachments) {
        body.emplace_back();
        body.push_back("--" + Boundary);
        body.push_back("Content-Type: " + part.ContentType);
        if (!part.Disposition.empty()) body.push_back("Content-Disposition: " + part.Disposition);
        body.push_back(part.Encoding == peBase64 ? "Content-Transfer-Encoding: base64"
                                                 : "Content-Transfer-Encoding: quoted-printable");
        body.emplace_back();
        if (part.Encoding == peBase64) {
            encode_base64_into(part.Data, body);
        } else {
            for (const auto& line : part.Lines) appendQuotedPrintable(line, body);
        }
    }
    body.emplace_back();
    body.push_back("--" + Boundary + "--");

    // The mail composes from the multipart lines without copying them; when
    // the send fails they are put back, as the caller finds them then.
    const std::size_t multipartLines = body.size();
    Mail->bodyLent_ = true;
    try {
        Mail->Execute();
    } catch (...) {
        Mail->bodyLent_ = false;
        const std::vector<std::string>& sent = Mail->ComposedMessage();
        if (Mail->Body.size() != multipartLines && sent.size() >= multipartLines)
            Mail->Body.assign(sent.end() - static_cast<std::ptrdiff_t>(multipartLines), sent.end());
        throw;
    }
    Mail->bodyLent_ = false;
    Mail->Body = std::move(original);
}

}  // namespace qc::transport
