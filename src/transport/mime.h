#pragma once
// The MIME writer's parts: the tree of a mail's content (multipart/mixed with
// file parts in base64 and a text part in quoted-printable; a formatted mail
// carries its text twice, as written and rendered as HTML, with the pictures
// the HTML shows), and T_Mime, which builds that tree from the files it is
// given and hands it to its message writer. An attachment it cannot read is
// an EFileError.
#include <memory>
#include <string>
#include <vector>

#include "transport/file_error.h"
#include "transport/inline_pictures.h"
#include "transport/mime_part.h"

namespace qc::transport {

class T_MailNews;

// What a mail carries, before it is a tree.
struct MailContent {
    // The text, a line each; empty for none.
    std::vector<std::string> text;
    // The text rendered as an HTML document, a line each. With it the text
    // and the HTML go as multipart/alternative, the text first; that goes
    // inside multipart/related with the pictures it shows, and inside
    // multipart/mixed with the files; only the levels needed. Empty, or
    // without a text: a plain mail.
    std::vector<std::string> html;
    std::vector<std::shared_ptr<const T_InlinePicture>> pictures;
    // The file parts, in order (filePart).
    std::vector<MimePart> files;
};

// A boundary unique to this host and second; nested ones start with a letter
// of their own, so that no boundary begins with another.
std::string mailBoundary();
// The content as a tree whose top carries MIME-Version and its type.
MimePart mimeContent(MailContent content, const std::string& boundary);
// A file part named `name` (its type and disposition from the name).
MimePart filePart(const std::string& name, std::shared_ptr<const EncodedFile> file);

enum TPartEncoding { peBase64 = 0, peQuotedPrintable = 1 };

struct T_Attachment {
    std::string ContentType;
    std::string Disposition;
    std::string Data;
    std::vector<std::string> Lines;
    TPartEncoding Encoding = peBase64;
};

class T_Mime {
public:
    T_Mime() = default;
    T_Mime(const T_Mime&) = delete;
    T_Mime& operator=(const T_Mime&) = delete;

    T_MailNews* Mail = nullptr;
    std::string Boundary;
    std::vector<T_Attachment> Attachments;

    // The body rendered as an HTML document, a line each (MailContent::html).
    std::vector<std::string> HtmlLines;
    // The pictures this mail's HTML shows, each once.
    std::vector<std::shared_ptr<const T_InlinePicture>> Pictures;
    // Adds the picture at path to this mail (once, however often the HTML
    // shows it) and gives its Content-ID. The file is read and encoded once
    // for all mails while it does not change; EFileError when it cannot be read.
    std::string AddPicture(const std::string& path);

    // Clears this mail's files, HTML and pictures.
    void ClearAttachments();
    // Reads the whole file now; EFileError "Cannot open file %s" when it
    // cannot. The mail names the part `name`, or the path's last part when no
    // name is given.
    int AddAttachment(const std::string& path, const std::string& name = {});
    int AddTextPart(const std::vector<std::string>& lines);
    int AddTextPart(std::vector<std::string>&& lines);
    void DeleteAttachment(int index);
    // Hands these parts to Mail, which sends them with its body as the text.
    void Execute();

private:
    PictureCache pictures_;
};

}  // namespace qc::transport
