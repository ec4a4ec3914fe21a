#pragma once
// Text is one byte a character in Windows-1252, held in std::string.
#include <QString>
#include <string>
#include <string_view>

namespace qc {

// Every byte maps to one QChar and back; the five bytes the code page leaves
// undefined become the C1 controls so that no byte is lost on the round trip.
QString toQString(std::string_view text);
// A character the code page cannot hold becomes "?".
std::string fromQString(const QString& text);

char lowerChar(char c);
std::string lowerCase(std::string_view text);
// <0, 0 or >0, comparing byte by byte after lower-casing.
int compareNoCase(std::string_view a, std::string_view b);
bool equalNoCase(std::string_view a, std::string_view b);

struct LessNoCase {
    bool operator()(std::string_view a, std::string_view b) const { return compareNoCase(a, b) < 0; }
};

// Number as plain decimal text.
std::string toDecimal(long long value);

}  // namespace qc
