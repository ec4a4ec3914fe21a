#pragma once
// T_Mime: the MIME writer that turns a T_MailNews into multipart/mixed, with
// file parts in base64 and a text part in quoted-printable. An attachment it
// cannot read is an EFileError. A formatted mail carries its text twice, as
// written and rendered as HTML, with the pictures the HTML shows.
#include <memory>
#include <string>
#include <vector>

#include "transport/file_error.h"
#include "transport/inline_pictures.h"

namespace qc::transport {

class T_MailNews;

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
    ~T_Mime();
    T_Mime(const T_Mime&) = delete;
    T_Mime& operator=(const T_Mime&) = delete;

    T_MailNews* Mail = nullptr;
    std::string Boundary;
    std::vector<T_Attachment> Attachments;

    // The body rendered as an HTML document, a line each. With it the text
    // part and the HTML go as multipart/alternative, the text first; that
    // goes inside multipart/related with the pictures it shows, and inside
    // multipart/mixed with the files; only the levels needed. Empty: a plain
    // mail.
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
    // Rewrites Mail into a multipart/mixed message and sends it.
    void Execute();
    // The lines of a mail that went out: the next Execute writes its lines
    // into their storage instead of allocating each line anew (what they
    // hold does not matter).
    void reuseLines(std::vector<std::string>&& spent);

private:
    std::vector<std::string> spare_;
    // The byte buffers of cleared file parts, which the next AddAttachment
    // reads into; Execute lets go of those left over.
    std::vector<std::string> spareData_;
    PictureCache pictures_;
};

}  // namespace qc::transport
