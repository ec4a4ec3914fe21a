/*
 * Converts both ways with Qt's file name encoding, so the two functions must stay a pair.
 */
#include "common/paths.h"

#include <QFile>

namespace qc {

std::string pathFromQString(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString pathToQString(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace qc
