#include "transport/inline_pictures.h"

#include <sys/stat.h>

#include <fstream>

#include "transport/file_error.h"
#include "transport/ip_misc.h"
#include "transport/mail_header.h"

namespace qc::transport {

namespace {

struct FileTime {
    std::int64_t size = -1;
    std::int64_t modified = 0;
};

FileTime regularFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) throw EFileError::cannotOpen(path);
    return {static_cast<std::int64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

std::string lowerExtension(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) return {};
    return asciiLower(std::string_view(fileName).substr(dot + 1));
}

}  // namespace

std::string pictureContentType(const std::string& fileName) {
    static const std::map<std::string, std::string> types = {
        {"png", "image/png"},   {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},   {"gif", "image/gif"},
        {"webp", "image/webp"}, {"bmp", "image/bmp"},  {"svg", "image/svg+xml"}, {"ico", "image/x-icon"}};
    const auto it = types.find(lowerExtension(fileName));
    return it == types.end() ? "application/octet-stream" : it->second;
}

std::shared_ptr<const EncodedFile> encodeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EFileError::cannotOpen(path);
    auto file = std::make_shared<EncodedFile>();
    // The encoding's room is taken once at the size the file has now: growing
    // it piece by piece would hold the old and the doubled buffer at once, near
    // three times the encoding while a large file is read.
    in.seekg(0, std::ios::end);
    if (const std::streamoff size = in.tellg(); size > 0)
        file->base64.reserve(base64Length(static_cast<std::size_t>(size)));
    in.seekg(0, std::ios::beg);
    // A whole number of three-byte groups a piece, so the pieces' base64 joins up.
    std::string piece(3 * 21 * 1024, '\0');
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        const std::size_t at = file->base64.size();
        file->base64.resize(at + base64Length(got));
        encodeBase64Chunk(std::string_view(piece).substr(0, got), file->base64.data() + at);
        file->bytes += got;
    }
    if (in.bad()) throw EFileError::cannotOpen(path);
    file->base64.shrink_to_fit();
    return file;
}

std::shared_ptr<const EncodedFile> FileCache::file(const std::string& path) {
    const FileTime time = regularFile(path);
    Entry& entry = entries_[path];
    if (entry.file && entry.size == time.size && entry.modified == time.modified) return entry.file;
    // The old encoding goes before the new one is made: one file's worth at a time.
    entry = {};
    entry = {time.size, time.modified, encodeFile(path)};
    return entry.file;
}

std::shared_ptr<const T_InlinePicture> PictureCache::picture(const std::string& path) {
    // The file cache hands back the same encoding while the file is unchanged.
    std::shared_ptr<const EncodedFile> encoded = files_.file(path);
    std::shared_ptr<const T_InlinePicture>& entry = entries_[path];
    if (entry && entry->Encoded == encoded) return entry;

    // The Content-ID stays the same for the file while the cache lives, so a
    // mail's HTML may name it before the mail is written.
    if (stamp_.empty()) stamp_ = std::to_string(localNow());
    auto picture = std::make_shared<T_InlinePicture>();
    if (entry) {
        picture->ContentId = entry->ContentId;
    } else {
        picture->ContentId = "picture" + std::to_string(entries_.size()) + "." + stamp_ + "@quillcast";
    }
    const std::string name = filename_of(path);
    picture->ContentType = pictureContentType(name);
    // The picture's name, as an attachment's is written, shown inline.
    const std::string disposition = attachmentDisposition(name);
    constexpr std::string_view kAttachment = "attachment";
    picture->Disposition = disposition.starts_with(kAttachment)
                               ? "inline" + disposition.substr(kAttachment.size())
                               : disposition;
    picture->Bytes = encoded->bytes;
    picture->Encoded = std::move(encoded);
    entry = std::move(picture);
    return entry;
}

}  // namespace qc::transport
