#pragma once
// The program's text is UTF-8 in std::string, holding any Unicode character.
// Case-blind rules fold each character by Unicode simple case folding; for the
// characters of Windows-1252 they give the results of that code page's own
// lower-casing (A to Z, À to Þ except ×, Š Œ Ž Ÿ; µ stays itself), and its
// characters sort by their code there, before every other character.
#include <QString>
#include <string>
#include <string_view>

namespace qc {

// UTF-8 both ways; a byte that is no part of valid UTF-8 shows as U+FFFD.
QString toQString(std::string_view text);
std::string fromQString(const QString& text);

// The character a case-blind rule sees in place of c.
char32_t foldChar(char32_t c);
// The text with every character folded.
std::string lowerCase(std::string_view text);
// The case-blind sort key of a text: comparing two keys orders (and equates)
// the texts exactly as compareNoCase does. Lists compute it once an entry.
std::u32string foldKey(std::string_view text);
// <0, 0 or >0, comparing character by character after folding.
int compareNoCase(std::string_view a, std::string_view b);
bool equalNoCase(std::string_view a, std::string_view b);

struct LessNoCase {
    bool operator()(std::string_view a, std::string_view b) const { return compareNoCase(a, b) < 0; }
};

// Number as plain decimal text.
std::string toDecimal(long long value);

}  // namespace qc
