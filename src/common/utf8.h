#pragma once
// UTF-8 text a character (code point) at a time. The program's text is UTF-8;
// every count, cut and index of text counts characters and never splits one.
// A byte that is no part of a well-formed sequence counts as one character
// (U+FFFD), so no input can make a walk stall or run past the end.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qc {

// The character at text[at] and the number of bytes it takes (at < size).
struct Utf8Char {
    char32_t code;
    std::size_t length;
};
Utf8Char utf8At(std::string_view text, std::size_t at);

bool isValidUtf8(std::string_view text);
void appendUtf8(std::string& out, char32_t code);
std::size_t charCount(std::string_view text);
// The byte offset of character number index (from 0), or text.size() past the end.
std::size_t charOffset(std::string_view text, std::size_t index);
// The first count characters of the text.
std::string_view firstChars(std::string_view text, std::size_t count);

// The text without its last character.
std::string_view withoutLastChar(std::string_view text);

// Windows-1252: the character a code stands for (the five codes the code page
// leaves undefined stand for the C1 controls of the same number), and the code
// of a character, or -1 when the code page cannot hold it.
char32_t windows1252Char(unsigned char code);
int windows1252Code(char32_t code);
std::string windows1252ToUtf8(std::string_view bytes);
// The Windows-1252 bytes of a text, or nothing when a character has no code there.
std::optional<std::string> utf8ToWindows1252(std::string_view text);

}  // namespace qc
