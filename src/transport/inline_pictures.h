#pragma once
// The pictures a formatted mail shows inside its text, and the files a
// mailing attaches: each file is read and encoded once, however many mails
// carry it, and again only when it changed.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "transport/mime_part.h"

namespace qc::transport {

struct T_InlinePicture {
    std::string ContentId;  // without its angle brackets
    std::string ContentType;
    std::string Disposition;  // "inline; filename=..."
    std::shared_ptr<const EncodedFile> Encoded;
    std::size_t Bytes = 0;  // the file's size
};

// The file at path in base64, read a piece at a time so that its raw bytes
// are never all held; EFileError "Cannot open file %s" when it cannot be read.
std::shared_ptr<const EncodedFile> encodeFile(const std::string& path);

// Files attached to many mails: each encoded once, and again only when its
// size or time changed.
class FileCache {
public:
    std::shared_ptr<const EncodedFile> file(const std::string& path);

private:
    struct Entry {
        std::int64_t size = -1;
        std::int64_t modified = 0;
        std::shared_ptr<const EncodedFile> file;
    };
    std::map<std::string, Entry> entries_;
};

// The media type a picture's file name says ("image/png"), else
// application/octet-stream.
std::string pictureContentType(const std::string& fileName);

class PictureCache {
public:
    // The picture at path, read now or kept from before when its file has the
    // same size and time; EFileError "Cannot open file %s" when it cannot be
    // read. Its Content-ID stays the same while the cache lives.
    std::shared_ptr<const T_InlinePicture> picture(const std::string& path);

private:
    FileCache files_;
    std::map<std::string, std::shared_ptr<const T_InlinePicture>> entries_;
    std::string stamp_;
};

}  // namespace qc::transport
