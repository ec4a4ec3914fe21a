#pragma once
// A fresh temporary folder for each test; with enter() the test runs there as
// its working directory, and the old one comes back afterwards.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace qc::test {

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/quillcast-test-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        if (!made) throw std::runtime_error("mkdtemp failed");
        path_ = made;
    }
    ~TempDir() {
        if (!oldCwd_.empty()) (void)::chdir(oldCwd_.c_str());
        std::error_code ignored;  // what cannot be removed stays, as with any temporary file
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Makes this folder the working directory until the TempDir goes away.
    void enter() {
        char buf[PATH_MAX];
        if (::getcwd(buf, sizeof buf)) oldCwd_ = buf;
        if (::chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
    }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string path_;
    std::string oldCwd_;
};

}  // namespace qc::test
