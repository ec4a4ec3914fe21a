// The MIME tree of a mail's content, and the component that builds it from
// its files.
#include "transport/mime.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "transport/encoded_words.h"
#include "transport/ip_misc.h"
#include "transport/mail.h"
#include "transport/mail_header.h"

namespace qc::transport {

namespace {

using Kind = HeaderField::Kind;

bool hasEightBit(const std::vector<std::string>& lines) {
    return !std::all_of(lines.begin(), lines.end(), [](const std::string& line) { return isAscii(line); });
}

void readWholeFile(const std::string& path, std::string& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EFileError::cannotOpen(path);
    data.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) throw EFileError::cannotOpen(path);
}

MimePart textPart(std::string type, std::vector<std::string> lines) {
    MimePart part;
    part.headers = {{"Content-Type", std::move(type), Kind::Parameters},
                    {"Content-Transfer-Encoding", "quoted-printable", Kind::AsIs}};
    part.encoding = BodyEncoding::QuotedPrintable;
    part.lines = std::move(lines);
    return part;
}

MimePart plainTextPart(std::vector<std::string> lines) {
    std::string type = hasEightBit(lines) ? "text/plain; charset=\"utf-8\"" : "text/plain";
    return textPart(std::move(type), std::move(lines));
}

MimePart picturePart(const T_InlinePicture& picture) {
    MimePart part;
    part.headers = {{"Content-Type", picture.ContentType, Kind::AsIs},
                    {"Content-Disposition", picture.Disposition, Kind::Parameters},
                    {"Content-ID", "<" + picture.ContentId + ">", Kind::AsIs},
                    {"Content-Transfer-Encoding", "base64", Kind::AsIs}};
    part.encoding = BodyEncoding::Base64;
    part.file = picture.Encoded;
    return part;
}

MimePart multipart(std::string type, std::string boundary, std::string parameters = {}) {
    MimePart part;
    part.headers = {{"Content-Type", type + "; boundary=\"" + boundary + "\"" + parameters, Kind::AsIs}};
    part.boundary = std::move(boundary);
    return part;
}

}  // namespace

std::string mailBoundary() {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(my_ip_address()));
    return std::to_string(localNow()) + hex + "==";
}

MimePart filePart(const std::string& name, std::shared_ptr<const EncodedFile> file) {
    MimePart part;
    part.headers = {{"Content-Type", attachmentType(name), Kind::Parameters},
                    {"Content-Disposition", attachmentDisposition(name), Kind::Parameters},
                    {"Content-Transfer-Encoding", "base64", Kind::AsIs}};
    part.encoding = BodyEncoding::Base64;
    part.file = std::move(file);
    return part;
}

MimePart mimeContent(MailContent content, const std::string& boundary) {
    // Without a text there is nothing to render: the mail goes plain.
    const bool formatted = !content.html.empty() && !content.text.empty();
    // The levels, outermost first: the files, the pictures, the two forms of
    // the text. A plain mail is one multipart/mixed of its parts.
    const bool mixed = !formatted || !content.files.empty();
    const bool related = formatted && !content.pictures.empty();
    // The outermost level's boundary is the mail's own.
    const auto boundaryOf = [&](bool outermost, const char* prefix) {
        return outermost ? boundary : prefix + boundary;
    };
    MimePart top;
    if (formatted) {
        MimePart alternative = multipart("multipart/alternative", boundaryOf(!mixed && !related, "a"));
        alternative.children.push_back(plainTextPart(std::move(content.text)));
        alternative.children.push_back(textPart("text/html; charset=\"utf-8\"", std::move(content.html)));
        top = std::move(alternative);
        if (related) {
            MimePart pictures =
                multipart("multipart/related", boundaryOf(!mixed, "r"), "; type=\"multipart/alternative\"");
            pictures.children.push_back(std::move(top));
            for (const auto& picture : content.pictures) pictures.children.push_back(picturePart(*picture));
            top = std::move(pictures);
        }
    }
    if (mixed) {
        MimePart files = multipart("multipart/mixed", boundary);
        if (formatted) files.children.push_back(std::move(top));
        for (MimePart& file : content.files) files.children.push_back(std::move(file));
        if (!formatted && !content.text.empty())
            files.children.push_back(plainTextPart(std::move(content.text)));
        top = std::move(files);
    }
    HeaderField type = std::move(top.headers.front());
    top.headers = {{{}, "MIME-Version: 1.0", Kind::Line},
                   {{}, "Content-Type: " + type.value, Kind::Line},
                   {{}, "Content-Transfer-Encoding: 7bit", Kind::Line}};
    return top;
}

void T_Mime::ClearAttachments() {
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
    Boundary = mailBoundary();
    if (!Mail->deliverable()) return;
    MailContent content;
    content.html = HtmlLines;
    content.pictures = Pictures;
    for (const T_Attachment& attachment : Attachments) {
        MimePart part;
        if (attachment.Encoding == peBase64) {
            auto file = std::make_shared<EncodedFile>();
            file->bytes = attachment.Data.size();
            file->base64 = base64Text(attachment.Data);
            part.headers = {{"Content-Type", attachment.ContentType, Kind::Parameters}};
            if (!attachment.Disposition.empty())
                part.headers.push_back({"Content-Disposition", attachment.Disposition, Kind::Parameters});
            part.headers.push_back({"Content-Transfer-Encoding", "base64", Kind::AsIs});
            part.encoding = BodyEncoding::Base64;
            part.file = std::move(file);
        } else {
            part = textPart(attachment.ContentType, attachment.Lines);
        }
        content.files.push_back(std::move(part));
    }
    // The message writer adds its own text; neither reaches into the other's fields.
    Mail->deliverParts(std::move(content), Boundary);
}

}  // namespace qc::transport
