#pragma once
// File paths are the file system's own bytes (UTF-8 here), not Windows-1252
// text: a path from a dialog opens the file it names, and it shows as the
// dialog showed it.
#include <QString>
#include <string>

namespace qc {

std::string pathFromQString(const QString& path);
QString pathToQString(const std::string& path);

}  // namespace qc
