/*
 * Turns the raw bytes of one SMTP session into a WireMail. One pass looks for stray line ends, a
 * second sorts the lines into commands and mail data, and the data is then written to a file that
 * a Python script parses and reports on as JSON. Without any data lines the script does not run
 * and the parsed fields stay empty.
 */
#include "robustness/wire_reading.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <stdexcept>

#include "support/child_process.h"

namespace qc::robustness {
namespace {

// The script gives every byte as the character of the same number.
std::string latin1(const QJsonValue& v) {
    return v.toString().toLatin1().toStdString();
}

}  // namespace

std::vector<std::string> wireLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        // An unfinished last line is kept too; start then lands past the end and the loop stops.
        // "a\r\nb" gives "a" and "b", while "a\r\n" gives just "a".
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

WireMail readWire(const std::string& bytes) {
    WireMail mail;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool crlf = i + 1 < bytes.size() && bytes[i] == '\r' && bytes[i + 1] == '\n';
        if (crlf) {
            // Steps over the LF of the pair, which the next turn would otherwise take for a bare
            // one.
            ++i;
        } else if (bytes[i] == '\r' || bytes[i] == '\n') {
            mail.bareLineEnds = true;
        }
    }
    bool inData = false, dataDone = false;
    for (const std::string& line : wireLines(bytes)) {
        if (inData) {
            if (line == ".") {
                inData = false;
                dataDone = true;
                continue;
            }
            // Takes off one leading dot, so "..x" becomes ".x"; the lone "." was caught above.
            mail.data.push_back(line.rfind('.', 0) == 0 ? line.substr(1) : line);
            continue;
        }
        mail.commands.push_back(line);
        if (line == "DATA" && !dataDone) inData = true;
    }
    if (mail.data.empty()) return mail;

    const std::string file = "wire-mail.eml";
    {
        // The inner block closes the stream, so the file is complete before the script opens it.
        std::ofstream out(file, std::ios::binary);
        for (const auto& line : mail.data) out << line << "\r\n";
    }
    const test::ChildRun python =
        test::runToEnd({QUILLCAST_TEST_PYTHON, QUILLCAST_ROBUSTNESS_DIR "/inspect_mail.py", file});
    if (python.exitCode != 0) throw std::runtime_error("inspect_mail.py failed: " + python.err);
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(python.out)).object();
    for (const auto& h : json["headers"].toArray())
        mail.headers.emplace_back(latin1(h.toArray()[0]), latin1(h.toArray()[1]));
    for (const auto& p : json["parts"].toArray()) {
        const QJsonObject o = p.toObject();
        // A null file name and an empty one both become "", so hasFilename keeps them apart.
        WireMail::Part part{
            latin1(o["type"]), latin1(o["filename"]), latin1(o["payload"]), !o["filename"].isNull(), {}};
        for (const auto& h : o["headers"].toArray()) part.headers.push_back(latin1(h));
        mail.parts.push_back(std::move(part));
    }
    for (const auto& d : json["defects"].toArray()) mail.defects.push_back(latin1(d));
    return mail;
}

}  // namespace qc::robustness
