#pragma once
// INI files: sections headed "[name]", lines "key=value". Section and key
// names match without regard to case. The file is read once on construction;
// writes change the held text, and save() writes it back safely.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qc {

class IniFile {
public:
    // A missing or unreadable file reads as empty: every key gives its default.
    explicit IniFile(std::string path);

    const std::string& path() const { return path_; }

    // Trimmed, one pair of enclosing double or single quotes removed, cut to
    // 2047 characters.
    std::string readString(std::string_view section, std::string_view key, std::string_view def) const;
    // Decimal, or hexadecimal after "0x", "0X" or "$"; no number gives def.
    long readInteger(std::string_view section, std::string_view key, long def) const;
    // Any number other than 0 is true.
    bool readBool(std::string_view section, std::string_view key, bool def) const;
    bool hasKey(std::string_view section, std::string_view key) const;
    // The keys of a section in file order.
    std::vector<std::string> sectionKeys(std::string_view section) const;
    // Every keyed line of a section in file order, in one pass: the key
    // lower-cased and trimmed as lookups match it, the value as readString
    // reads it. For sections of many keys, where one readString per key would
    // search the section each time.
    std::vector<std::pair<std::string, std::string>> sectionValues(std::string_view section) const;

    // Replaces the value where it stands, or appends the key to its section,
    // adding the section at the end when needed. A value with a blank at an
    // end or in one pair of quotes is written in double quotes, so that it
    // reads back as written.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, long value);
    void writeBool(std::string_view section, std::string_view key, bool value);
    // writeString for each (key, value) in order, in one pass over the section;
    // keys must not be empty. Writing no values leaves the file as it is.
    void writeStrings(std::string_view section,
                      const std::vector<std::pair<std::string, std::string>>& values);
    // Removes the section's header and all its lines.
    void eraseSection(std::string_view section);

    // Writes the file; throws FileError "Unable to write to %s".
    void save() const;
    std::string text() const;

    static constexpr std::size_t kMaxValue = 2047;

private:
    struct Section {
        std::string header;              // the header line as it stands
        std::string name;                // lower-cased name, as lookups match it
        std::vector<std::string> lines;  // the lines after it
        std::vector<std::string> keys;   // lower-cased key of each line, empty for none
    };
    const Section* findSection(std::string_view section) const;
    Section* findSection(std::string_view section);
    // The section, added at the end of the file when missing.
    Section& sectionToWrite(std::string_view section);
    static long findKey(const Section& s, std::string_view key);
    // Where new keys go: after the section's last key, before trailing empty lines.
    static std::size_t endOfKeys(const Section& s);
    const std::string* rawLine(std::string_view section, std::string_view key) const;

    std::string path_;
    std::vector<std::string> preamble_;  // lines before the first section
    std::vector<Section> sections_;
};

// Parses an INI integer; false when the text is no number.
bool parseIniInteger(std::string_view text, long& out);

}  // namespace qc
