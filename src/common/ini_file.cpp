/*
 * Keeps an INI file as lines of text with an index of names beside them, so that a save changes
 * just what was written and keeps comments, blank lines and order. The constructor sorts the lines
 * into a preamble and sections; lookups go through findSection and findKey to a raw line, and
 * valueOf extracts the value at each read. Writers edit the held lines, and nothing reaches the
 * disk before save(). In each section, lines and keys run in parallel: entry i of one belongs to
 * entry i of the other, so both must be changed together.
 */
#include "common/ini_file.h"

#include <cerrno>
#include <cstdlib>
#include <unordered_map>

#include "common/file_text.h"
#include "common/files.h"
#include "common/list_file.h"
#include "common/text.h"
#include "common/utf8.h"

namespace qc {
namespace {

// Strips blanks and tabs alone. The result views the caller's text and must not outlive it; a text
// of blanks gives an empty view.
std::string_view trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// The lower-cased name of a "[name]" header line, or false.
bool headerName(std::string_view line, std::string& name) {
    // Text after the first "]" is ignored: " [ Mail ] x" gives "mail". On false, name keeps what
    // it held.
    std::string_view t = trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    std::size_t close = t.find(']');
    if (close == std::string_view::npos) return false;
    name = lowerCase(trim(t.substr(1, close - 1)));
    return true;
}

// An empty result marks a line without a key: no "=", nothing before it, or a comment starting
// with ";". The first "=" divides the line, so "Host = a=b" has the key "host" and the value
// "a=b".
std::string keyOf(std::string_view line) {
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return {};
    std::string_view k = trim(line.substr(0, eq));
    if (k.empty() || k.front() == ';') return {};
    return lowerCase(k);
}

// The value of a keyed line: trimmed, one pair of enclosing quotes removed,
// cut to the longest value.
std::string valueOf(std::string_view line) {
    std::string_view v = trim(line.substr(line.find('=') + 1));
    // Trimming comes before the quotes go, so blanks inside quotes survive. The length test keeps
    // a lone quote character from counting as a pair.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    v = firstChars(v, IniFile::kMaxValue);
    return std::string(v);
}

// The value as the line holds it. A value that reading would change (blanks
// at an end, or one pair of enclosing quotes) goes in double quotes, which
// reading takes off again, so that every value reads back as written.
std::string stored(std::string_view value) {
    // front() and back() below need at least one character.
    if (value.empty()) return {};
    const char f = value.front(), b = value.back();
    const bool blankEnd = f == ' ' || f == '\t' || b == ' ' || b == '\t';
    // A value already in quotes gets a second pair: 'a' is stored as "'a'", and reading removes
    // the outer pair alone.
    const bool quoted = value.size() >= 2 && (f == '"' || f == '\'') && b == f;
    if (!blankEnd && !quoted) return std::string(value);
    return "\"" + std::string(value) + "\"";
}

}  // namespace

// Accepts an optional sign, then decimal digits or a hexadecimal prefix and digits: "-12" gives
// -12, "$1F" gives 31. When it returns false, out is untouched.
bool parseIniInteger(std::string_view text, long& out) {
    std::string t(trim(text));
    int base = 10;
    std::size_t start = 0;
    bool negative = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        start = 1;
    }
    if (t.compare(start, 2, "0x") == 0 || t.compare(start, 2, "0X") == 0) {
        base = 16;
        start += 2;
    } else if (t.compare(start, 1, "$") == 0) {
        base = 16;
        start += 1;
    }
    // A sign or prefix with no digits after it, such as "-" or "0x", is no number.
    if (start >= t.size()) return false;
    // strtoull would skip blanks, take a second sign and stop quietly at a stray character, so
    // each character is checked first: "12ab" fails instead of reading as 12.
    for (std::size_t i = start; i < t.size(); ++i) {
        const char c = t[i];
        const bool digit =
            (c >= '0' && c <= '9') || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit) return false;
    }
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    unsigned long long v = std::strtoull(t.c_str() + start, nullptr, base);
    if (errno == ERANGE) return false;
    // Hexadecimal values wrap into 32 bits as integers of the settings do.
    if (base == 16) {
        if (v > 0xFFFFFFFFull) return false;
        // "0xFFFFFFFF" becomes -1, and a minus sign applies after the wrap, so "-0xFFFFFFFF" gives
        // 1.
        long r = static_cast<long>(static_cast<int>(static_cast<unsigned int>(v)));
        out = negative ? -r : r;
        return true;
    }
    // Decimal values do not wrap: -2147483648 to 2147483647 is accepted, the negative side
    // reaching one further.
    if (v > 0x7FFFFFFFull + (negative ? 1 : 0)) return false;
    out = negative ? -static_cast<long>(v) : static_cast<long>(v);
    return true;
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {
    auto data = tryReadTextFile(path_);
    if (!data) return;
    Section* current = nullptr;
    std::string name;
    for (auto& line : parseListText(*data)) {
        if (headerName(line, name)) {
            // push_back may move the sections already held, so current is taken anew right after
            // it.
            sections_.push_back(Section{std::move(line), name, {}, {}});
            current = &sections_.back();
        } else if (current) {
            // The key must be read before the next statement moves the line away.
            current->keys.push_back(keyOf(line));
            current->lines.push_back(std::move(line));
        } else {
            preamble_.push_back(std::move(line));
        }
    }
}

// When a name heads several sections, the first one is found; the later ones are still held and
// saved.
const IniFile::Section* IniFile::findSection(std::string_view section) const {
    const std::string want = lowerCase(trim(section));
    for (const Section& s : sections_)
        if (s.name == want) return &s;
    return nullptr;
}

IniFile::Section* IniFile::findSection(std::string_view section) {
    return const_cast<Section*>(static_cast<const IniFile*>(this)->findSection(section));
}

// The index returned serves keys and lines alike; -1 means the key is absent, and of repeated keys
// the first counts.
long IniFile::findKey(const Section& s, std::string_view key) {
    const std::string want = lowerCase(trim(key));
    for (std::size_t i = 0; i < s.keys.size(); ++i)
        if (s.keys[i] == want) return static_cast<long>(i);
    return -1;
}

// For the lines "a=1", "", "" this gives 1, so a new key lands under "a=1" and the blank lines
// still part the section from the next header. Comment lines count as text and stay above the new
// key.
std::size_t IniFile::endOfKeys(const Section& s) {
    std::size_t at = s.lines.size();
    while (at > 0 && trim(s.lines[at - 1]).empty()) --at;
    return at;
}

// The pointer leads into the section's lines, so a later write or erase can leave it dangling.
const std::string* IniFile::rawLine(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    if (!s) return nullptr;
    long i = findKey(*s, key);
    return i < 0 ? nullptr : &s->lines[static_cast<std::size_t>(i)];
}

bool IniFile::hasKey(std::string_view section, std::string_view key) const {
    return rawLine(section, key) != nullptr;
}

std::vector<std::string> IniFile::sectionKeys(std::string_view section) const {
    std::vector<std::string> out;
    // Keys are cut from the lines again because the index holds them lower-cased, and callers here
    // get the spelling of the file.
    if (const Section* s = findSection(section))
        for (const auto& line : s->lines)
            if (!keyOf(line).empty()) out.emplace_back(trim(line.substr(0, line.find('='))));
    return out;
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view def) const {
    const std::string* line = rawLine(section, key);
    // The default stands in for a missing key, not for an empty value: "key=" reads as "".
    if (!line) return std::string(def);
    return valueOf(*line);
}

std::vector<std::pair<std::string, std::string>> IniFile::sectionValues(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    if (const Section* s = findSection(section))
        for (std::size_t i = 0; i < s->lines.size(); ++i)
            if (!s->keys[i].empty()) out.emplace_back(s->keys[i], valueOf(s->lines[i]));
    return out;
}

long IniFile::readInteger(std::string_view section, std::string_view key, long def) const {
    if (!hasKey(section, key)) return def;
    long v = 0;
    // An empty value, a word or a number out of range gives def as well, so readBool on "yes"
    // returns its default.
    return parseIniInteger(readString(section, key, ""), v) ? v : def;
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

// The reference holds until a section is added or erased, as either can move the others.
IniFile::Section& IniFile::sectionToWrite(std::string_view section) {
    if (Section* s = findSection(section)) return *s;
    // Built piece by piece: GCC 12 at -O3 warns wrongly about "[" + name + "]".
    std::string header;
    header.reserve(section.size() + 2);
    header += '[';
    header += section;
    header += ']';
    sections_.push_back(Section{std::move(header), lowerCase(section), {}, {}});
    return sections_.back();
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    std::string line = std::string(key) + "=" + stored(value);
    Section* s = &sectionToWrite(section);
    long i = findKey(*s, key);
    if (i >= 0) {
        // The whole line is replaced, so "Host = a" becomes "Host=b" with the spelling of the new
        // key. The index entry needs no change, since the match was on the lower-cased key.
        s->lines[static_cast<std::size_t>(i)] = std::move(line);
        return;
    }
    const std::size_t at = endOfKeys(*s);
    s->lines.insert(s->lines.begin() + static_cast<long>(at), std::move(line));
    s->keys.insert(s->keys.begin() + static_cast<long>(at), lowerCase(trim(key)));
}

void IniFile::writeStrings(std::string_view section,
                           const std::vector<std::pair<std::string, std::string>>& values) {
    // Going on would add an empty section when the name is not there yet.
    if (values.empty()) return;
    Section* s = &sectionToWrite(section);
    // Where each key stands: an index into the section's lines, or past them
    // into the lines still to be added. The first line of a key is the one
    // lookups find, so it is the one replaced.
    const std::size_t held = s->lines.size();
    std::unordered_map<std::string, std::size_t> where;
    where.reserve(held + values.size());
    for (std::size_t i = 0; i < held; ++i)
        if (!s->keys[i].empty()) where.emplace(s->keys[i], i);
    std::vector<std::string> addedLines, addedKeys;
    for (const auto& [key, value] : values) {
        std::string line = key + "=" + stored(value);
        std::string want = lowerCase(trim(key));
        // With 5 lines held, the first new key is noted at 5 and the second at 6; if the second
        // comes again, its line is addedLines[6 - 5], and the later value wins. emplace copies
        // want, which is why it can still be moved below.
        auto [it, added] = where.emplace(want, held + addedLines.size());
        if (!added) {
            (it->second < held ? s->lines[it->second] : addedLines[it->second - held]) = std::move(line);
            continue;
        }
        addedLines.push_back(std::move(line));
        addedKeys.push_back(std::move(want));
    }
    // Insertion waits until the loop is done, so the positions noted in the map stay true while it
    // runs.
    const std::size_t at = endOfKeys(*s);
    s->lines.insert(s->lines.begin() + static_cast<long>(at), std::make_move_iterator(addedLines.begin()),
                    std::make_move_iterator(addedLines.end()));
    s->keys.insert(s->keys.begin() + static_cast<long>(at), std::make_move_iterator(addedKeys.begin()),
                   std::make_move_iterator(addedKeys.end()));
}

void IniFile::writeInteger(std::string_view section, std::string_view key, long value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void IniFile::eraseSection(std::string_view section) {
    const std::string want = lowerCase(trim(section));
    // Removes each section of that name, where lookups stop at the first.
    std::erase_if(sections_, [&](const Section& s) { return s.name == want; });
}

// Lines go out as held, but their line ends all become CR LF, whatever the file had.
std::string IniFile::text() const {
    std::vector<std::string> all = preamble_;
    for (const auto& s : sections_) {
        all.push_back(s.header);
        all.insert(all.end(), s.lines.begin(), s.lines.end());
    }
    return formatListText(all);
}

void IniFile::save() const {
    // With this choice, a file that cannot be created is reported with the same text as a failed
    // write.
    writeFileSafely(path_, text(), CreateError::UnableToWrite);
}

}  // namespace qc
