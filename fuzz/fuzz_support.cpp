/*
 * Cuts the fuzzer's bytes into fields, puts them in files for readers that need a path, and aborts
 * with a printable report when a property fails. Files share one folder per process, so a name
 * used again overwrites the earlier file.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace qc::fuzz {

void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "property failed: %s\n", what);
    if (!detail.empty()) {
        std::fprintf(stderr, "  at: ");
        for (char c : detail.substr(0, 400)) {
            auto u = static_cast<unsigned char>(c);
            if (u >= 32 && u < 127)
                std::fputc(c, stderr);
            else
                std::fprintf(stderr, "\\x%02X", u);
        }
        std::fputc('\n', stderr);
    }
    std::abort();
}

std::vector<std::string> fields(std::string_view input, std::size_t count) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Stops one short of count, so the last field keeps later separators: with count 2, the bytes
    // a FF b FF c give "a" and "b FF c".
    while (out.size() + 1 < count) {
        std::size_t cut = input.find('\xFF', start);
        if (cut == std::string_view::npos) break;
        out.emplace_back(input.substr(start, cut - start));
        start = cut + 1;
    }
    out.emplace_back(input.substr(start));
    while (out.size() < count) out.emplace_back();
    return out;
}

const std::string& scratchDir() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/quillcast-fuzz-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        if (!made) throw std::runtime_error("mkdtemp failed");
        std::string path = made;
        // The folder goes when the fuzzer ends normally.
        static const std::string removeCommand = "rm -rf '" + path + "'";
        // atexit takes a plain function pointer, so the lambda cannot capture and the command is
        // static. Built before the handler is registered, it is destroyed only after the handler
        // has run. The abort in fail skips this, leaving the folder behind.
        std::atexit([] { (void)std::system(removeCommand.c_str()); });
        return path;
    }();
    return dir;
}

std::string scratchFile(const std::string& name, std::string_view bytes) {
    std::string path = scratchDir() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("scratch file could not be written", path);
    return path;
}

}  // namespace qc::fuzz
