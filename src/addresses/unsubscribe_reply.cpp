#include "addresses/unsubscribe_reply.h"

#include <QByteArray>
#include <QStringDecoder>
#include <vector>

#include "addresses/address_entry.h"
#include "common/file_text.h"
#include "common/list_file.h"
#include "common/text.h"

namespace qc::addresses {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string decodeQ(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
            out += ' ';
        } else if (text[i] == '=' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The bytes of an encoded word in the program's text; nothing for a
// character set that is not known.
std::optional<std::string> inUtf8(const std::string& bytes, std::string charset) {
    charset = lowerCase(charset.substr(0, charset.find('*')));  // RFC 2231 adds "*language"
    if (charset == "utf-8" || charset == "us-ascii") return decodeFileText(bytes);
    QStringDecoder decoder(charset.c_str());
    if (!decoder.isValid()) return std::nullopt;
    const QString text = decoder.decode(QByteArray::fromStdString(bytes));
    return fromQString(text);
}

// One encoded word at the start of text: its decoded text and its length.
std::optional<std::pair<std::string, std::size_t>> encodedWord(std::string_view text) {
    if (!text.starts_with("=?")) return std::nullopt;
    const std::size_t charsetEnd = text.find('?', 2);
    if (charsetEnd == std::string_view::npos || charsetEnd + 2 >= text.size() || text[charsetEnd + 2] != '?')
        return std::nullopt;
    const std::size_t end = text.find("?=", charsetEnd + 3);
    if (end == std::string_view::npos) return std::nullopt;
    const char encoding = text[charsetEnd + 1];
    const std::string_view payload = text.substr(charsetEnd + 3, end - charsetEnd - 3);
    if (payload.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
    std::string bytes;
    if (encoding == 'B' || encoding == 'b')
        bytes = QByteArray::fromBase64(QByteArray(payload.data(), static_cast<qsizetype>(payload.size())))
                    .toStdString();
    else if (encoding == 'Q' || encoding == 'q')
        bytes = decodeQ(payload);
    else
        return std::nullopt;
    std::optional<std::string> decoded = inUtf8(bytes, std::string(text.substr(2, charsetEnd - 2)));
    if (!decoded) return std::nullopt;
    return std::pair{std::move(*decoded), end + 2};
}

// The header's fields, each unfolded into one line, up to the empty line
// that ends it.
std::vector<std::string> headerFields(std::string_view mailText) {
    std::vector<std::string> fields;
    bool ended = false;
    forEachListLine(mailText, [&](std::string_view line) {
        if (ended) return;
        if (line.empty()) {
            ended = true;
        } else if ((line.front() == ' ' || line.front() == '\t') && !fields.empty()) {
            fields.back() += line;
        } else {
            fields.emplace_back(line);
        }
    });
    return fields;
}

std::optional<std::string> fieldValue(const std::vector<std::string>& fields, std::string_view name) {
    for (const std::string& field : fields)
        if (field.size() > name.size() && field[name.size()] == ':' &&
            equalNoCase(std::string_view(field).substr(0, name.size()), name))
            return std::string(trimBlanks(std::string_view(field).substr(name.size() + 1)));
    return std::nullopt;
}

}  // namespace

std::string decodeHeaderText(std::string_view value) {
    std::string out;
    std::size_t i = 0;
    std::size_t pendingBlanks = 0;  // blanks after an encoded word, dropped when another follows
    bool afterWord = false;
    while (i < value.size()) {
        if (auto word = encodedWord(value.substr(i))) {
            if (!afterWord) out.append(value.substr(i - pendingBlanks, pendingBlanks));
            out += word->first;
            i += word->second;
            pendingBlanks = 0;
            afterWord = true;
            continue;
        }
        if (value[i] == ' ' || value[i] == '\t') {
            ++pendingBlanks;
            ++i;
            continue;
        }
        out.append(value.substr(i - pendingBlanks, pendingBlanks));
        pendingBlanks = 0;
        afterWord = false;
        out += value[i++];
    }
    out.append(value.substr(i - pendingBlanks, pendingBlanks));
    return out;
}

std::optional<std::string> unsubscribeSender(std::string_view mailText) {
    const std::vector<std::string> fields = headerFields(mailText);
    const std::optional<std::string> subject = fieldValue(fields, "Subject");
    if (!subject || lowerCase(decodeHeaderText(*subject)).find("unsubscribe") == std::string::npos)
        return std::nullopt;
    const std::optional<std::string> from = fieldValue(fields, "From");
    if (!from) return std::nullopt;
    const std::vector<EntryAddress> addresses = EntryAddresses(decodeHeaderText(*from));
    if (addresses.empty() || !IsMailAddress(addresses.front().mail)) return std::nullopt;
    return EntryText(addresses.front().name.value_or(""), addresses.front().mail);
}

}  // namespace qc::addresses
