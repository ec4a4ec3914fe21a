#pragma once
// An address entry is one line such as NAME <MAIL>: the name and the e-mail
// part are read out of the text only where they are needed. Text is UTF-8;
// a rule that takes off a character takes a whole one. Every reader of an
// entry's addresses (the mail's envelope and header, the address keys, the
// data file's rows) goes through EntryAddresses.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qc::addresses {

// Every occurrence of find replaced by replacement. After a replacement the
// search goes on where a new occurrence could have been formed, so text that
// the replacement brings together is replaced as well. When the replacement
// itself holds find, each occurrence of the original text is replaced once,
// left to right.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement);

// One address of an entry. Its name is the text before the first "<" (or,
// without any "<", the first "["), without double quotes and trimmed; a part
// that starts with its delimiter or has none gives no name. Its mail is the
// text from that delimiter up to the character before the part's last one,
// without any "[", "]", "<" or ">", trimmed; without a delimiter, the whole
// part trimmed.
struct EntryAddress {
    std::optional<std::string> name;
    std::string mail;
};

// The addresses an entry holds. "," and ";" separate them where they stand
// outside double quotes and brackets and follow an address (an "@" after the
// part's delimiter, or one word with an "@"): "ann@x.y; Bob <bob@x.y>" holds two,
// "Smith, John <j@x.y>" one, named "Smith, John". An entry of one address is
// read as it stands; the parts of a longer one are trimmed first. Blank parts
// hold nothing.
std::vector<EntryAddress> EntryAddresses(std::string_view entry);

// The name of the entry's first address; defaultName when it gives none;
// empty for an empty entry.
std::string EntryName(std::string_view entry, std::string_view defaultName);

// The mails of the entry's addresses, separated by ", ".
std::string EntryMail(std::string_view entry);

// The e-mail part of the lower-cased entry: two entries name the same
// addresses when their keys are equal byte for byte.
std::string AddressKey(std::string_view entry);

// Whether a mail can go into a mail's envelope: local@domain, dot-separated
// words on both sides, no blank, bracket, quote or other special (characters
// outside ASCII are allowed: the domain goes out in its ASCII form, the local
// part to servers that take UTF-8).
bool IsMailAddress(std::string_view mail);

// The first part of the entry whose mail is no e-mail address, as it stands
// in the entry (trimmed); the whole entry when it holds no address at all;
// nullopt when every part is an address.
std::optional<std::string> FaultyAddress(std::string_view entry);

// An entry that reads back as this name and mail: a name holding a separator
// is quoted, its quotes and "<" are left out; without a name, the mail alone.
std::string EntryText(std::string_view name, std::string_view mail);

// True when the text holds "@" or ".".
bool LooksLikeAddress(std::string_view text);

// Removes the characters 0 to 32 from both ends.
std::string_view trimBlanks(std::string_view text);

}  // namespace qc::addresses
