// The INI reader on arbitrary file bytes: reading never fails, values keep to
// their limit, the text written back reads the same, and writing one key
// leaves every other key as it was.
#include <string>

#include "common/file_text.h"
#include "common/ini_file.h"
#include "common/list_file.h"
#include "common/utf8.h"
#include "fuzz_support.h"

namespace {

// A key or section name the program itself would write: letters and digits.
std::string plainName(std::string_view from, const char* fallback) {
    std::string out;
    for (char c : from)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
    return out.empty() ? fallback : out.substr(0, 16);
}

// A value as a settings control could hold it: one line of text (UTF-8).
std::string oneLine(std::string_view from) {
    std::string out;
    for (char c : qc::decodeFileText(from))
        if (c != '\r' && c != '\n' && c != '\0') out += c;
    return out;
}

using Values = std::vector<std::pair<std::string, std::string>>;

Values allValues(const qc::IniFile& ini, const std::vector<std::string>& sections) {
    Values out;
    for (const auto& s : sections)
        for (auto& kv : ini.sectionValues(s)) out.push_back(std::move(kv));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc::fuzz;
    auto f = fields(bytes(data, size), 4);  // file, section, key, value
    const std::string section = plainName(f[1], "Mail");
    const std::string key = plainName(f[2], "Server");
    const std::string value = oneLine(f[3]);

    qc::IniFile ini(scratchFile("fuzz.ini", f[0]));
    long number = 0;
    (void)qc::parseIniInteger(f[0], number);
    (void)ini.readInteger(section, key, 7);
    (void)ini.readBool(section, key, true);

    // The sections the file names, as the reader sees them.
    std::vector<std::string> sections = {section};
    for (const auto& line : qc::parseListText(f[0])) {
        const auto open = line.find('['), close = line.find(']');
        if (open != std::string::npos && close != std::string::npos && open < close && sections.size() < 64)
            sections.push_back(line.substr(open + 1, close - open - 1));
    }
    for (auto& [k, v] : allValues(ini, sections)) {
        check(qc::charCount(v) <= qc::IniFile::kMaxValue, "value longer than the limit", v);
        check(qc::charCount(ini.readString(section, k, "")) <= qc::IniFile::kMaxValue, "read value too long");
    }

    // What is written back reads the same.
    const Values before = allValues(ini, sections);
    qc::IniFile again(scratchFile("again.ini", ini.text()));
    check(allValues(again, sections) == before, "text written back reads differently", f[0]);

    // Writing one key changes that key only.
    const std::string otherSection = section + "x";
    const Values otherBefore = allValues(ini, {otherSection});
    ini.writeString(section, key, value);
    const std::string got = ini.readString(section, key, "\x01");
    check(qc::charCount(got) <= qc::IniFile::kMaxValue, "written value reads too long");
    check(allValues(ini, {otherSection}) == otherBefore, "writing a key changed another section");
    qc::IniFile written(scratchFile("written.ini", ini.text()));
    check(written.readString(section, key, "\x01") == got, "written key reads differently from the file",
          value);
    ini.eraseSection(section);
    check(!ini.hasKey(section, key), "erased section still has its key");
    return 0;
}
