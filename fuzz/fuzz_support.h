#pragma once
// Helpers shared by the fuzz targets: splitting the fuzzer's bytes into the
// fields a reader takes, a scratch folder for readers that take a file, and
// the check that stops the fuzzer when a property fails.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qc::fuzz {

// Reports the failed property and aborts, so that libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, std::string_view detail = {});
inline void check(bool ok, const char* what, std::string_view detail = {}) {
    if (!ok) fail(what, detail);
}

inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input cut at every byte 0xFF (which none of the readers treats
// specially) into at least `count` fields; missing fields are empty and the
// rest stays in the last one.
std::vector<std::string> fields(std::string_view input, std::size_t count);

// A folder of this process under /tmp, made on first use.
const std::string& scratchDir();
// Writes the bytes to scratchDir()/name and gives the path.
std::string scratchFile(const std::string& name, std::string_view bytes);

}  // namespace qc::fuzz
