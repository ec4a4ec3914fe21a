#include "sending/message_digest.h"

#include <QCryptographicHash>
#include <QFile>

#include "merge/data_file.h"

namespace qc::sending {
namespace {

// Each part goes in with its length first, so that no two messages share a
// digest by moving text from one part to the next.
void addPart(QCryptographicHash& hash, char kind, const std::string& text) {
    const std::string head = kind + std::to_string(text.size()) + ':';
    hash.addData(QByteArrayView(head.data(), static_cast<qsizetype>(head.size())));
    hash.addData(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

void addFile(QCryptographicHash& hash, const std::string& path) {
    addPart(hash, 'F', path);
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return;
    const std::string size = std::to_string(file.size()) + ':';
    hash.addData(QByteArrayView(size.data(), static_cast<qsizetype>(size.size())));
    hash.addData(&file);
}

}  // namespace

std::string messageDigest(const MessageView& message) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    addPart(hash, 'S', message.subject());
    addPart(hash, 'B', message.bodyText());
    for (const std::string& path : message.attachments()) addFile(hash, path);
    if (const merge::DataFile* data = message.dataFile(); data && data->named()) addFile(hash, data->path);
    return hash.result().toHex().toStdString();
}

std::string messageChangedNote(const std::string& subject) {
    return "The message has changed since: the mailing sent \"" + subject + "\".";
}

}  // namespace qc::sending
