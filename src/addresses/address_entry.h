#pragma once
// An address entry is one line such as NAME <MAIL>: the name and the e-mail
// part are read out of the text only where they are needed. Text is UTF-8;
// a rule that takes off a character takes a whole one.
#include <string>
#include <string_view>

namespace qc::addresses {

// Every occurrence of find replaced by replacement. After a replacement the
// search goes on where a new occurrence could have been formed, so text that
// the replacement brings together is replaced as well. When the replacement
// itself holds find, each occurrence of the original text is replaced once,
// left to right.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement);

// The display name before the first "<" (or, without any "<", the first
// "["), without double quotes and trimmed; defaultName when the entry starts
// with its delimiter or has none; empty for an empty entry.
std::string EntryName(std::string_view entry, std::string_view defaultName);

// From the opening delimiter up to the character before the entry's last one,
// without any "[", "]", "<" or ">", trimmed.
std::string EntryMail(std::string_view entry);

// The e-mail part of the lower-cased entry: two entries name the same
// address when their keys are equal byte for byte.
std::string AddressKey(std::string_view entry);

// True when the text holds "@" or ".".
bool LooksLikeAddress(std::string_view text);

// Removes the characters 0 to 32 from both ends.
std::string_view trimBlanks(std::string_view text);

}  // namespace qc::addresses
