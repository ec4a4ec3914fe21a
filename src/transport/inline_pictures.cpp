#include "transport/inline_pictures.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "transport/file_error.h"
#include "transport/ip_misc.h"
#include "transport/mail_header.h"

namespace qc::transport {

namespace {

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

std::shared_ptr<const T_InlinePicture> PictureCache::picture(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) throw EFileError::cannotOpen(path);
    const std::int64_t modified =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    Entry& entry = entries_[path];
    if (entry.picture && entry.size == info.st_size && entry.modified == modified) return entry.picture;

    std::ifstream in(path, std::ios::binary);
    if (!in) throw EFileError::cannotOpen(path);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw EFileError::cannotOpen(path);

    // The Content-ID stays the same for the file while the cache lives, so a
    // mail's HTML may name it before the mail is written.
    if (stamp_.empty()) stamp_ = std::to_string(localNow());
    auto picture = std::make_shared<T_InlinePicture>();
    if (entry.picture) {
        picture->ContentId = entry.picture->ContentId;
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
    picture->Bytes = data.size();
    picture->Base64Lines = encode_base64(data);
    entry = {info.st_size, modified, std::move(picture)};
    return entry.picture;
}

}  // namespace qc::transport
