/*
 * Runs a Python SMTP server as a child process and reads back what it stored on disk. The
 * constructor forks and blocks until the child prints its port; after that, closing the child's
 * input tells it to stop, and its output carries further lines. The accessors for mails and
 * connections read files under the folder and do not talk to the child, so they can also be used
 * after finish.
 */
#include "support/smtp_real_server.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace qc::test {
namespace {

std::optional<std::string> fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

}  // namespace

std::string ReceivedMail::header(const std::string& name) const {
    // The name must match exactly, case included; of repeated headers the first one counts.
    for (const auto& [n, v] : headers)
        if (n == name) return v;
    return "(none)";
}

RealSmtpServer::RealSmtpServer(const std::string& folder, int mails, const std::vector<std::string>& options)
    : folder_(folder) {
    int toChild[2], fromChild[2];
    // Without close-on-exec the child would inherit the write end of its own input and never see
    // that input close.
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // The arguments are ready before the fork: the child only starts the script.
    const std::string count = std::to_string(mails);
    std::vector<const char*> arguments = {"python3", QUILLCAST_SMTP_SERVER_SCRIPT, folder.c_str(),
                                          count.c_str()};
    for (const auto& option : options) arguments.push_back(option.c_str());
    arguments.push_back(nullptr);
    pid_ = ::fork();
    // If the script cannot be started, the child exits with 127 and its output closes, which the
    // parent sees as an empty first line.
    if (pid_ == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        ::execv("/usr/bin/python3", const_cast<char* const*>(arguments.data()));
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    input_ = toChild[1];
    output_ = fromChild[0];
    const std::string line = nextLine();
    if (line.empty()) {
        // The destructor does not run when a constructor throws, so the child and the pipes are
        // cleaned up here.
        finish();
        throw std::runtime_error("the SMTP server did not start (python3-aiosmtpd missing?)");
    }
    port_ = static_cast<std::uint16_t>(std::stoi(line));
}

RealSmtpServer::~RealSmtpServer() {
    finish();
}

bool RealSmtpServer::finish() {
    // Only the first call can report success; later ones, the destructor's among them, find pid_
    // at -1 and do nothing.
    if (pid_ < 0) return false;
    int status = 0;
    // The server stops once the mails are in; a closed input stops it otherwise.
    ::close(input_);
    ::waitpid(pid_, &status, 0);
    ::close(output_);
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string RealSmtpServer::read(int mail, const std::string& file) const {
    std::ifstream in(folder_ + "/" + std::to_string(mail) + "/" + file, std::ios::binary);
    if (!in) return "(missing " + file + ")";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads byte by byte so that nothing beyond the line break is taken from the pipe and lost to the
// next call.
std::string RealSmtpServer::nextLine() {
    std::string line;
    char c;
    while (::read(output_, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

int RealSmtpServer::connections() const {
    return static_cast<int>(lines(fileText(folder_ + "/connections.log").value_or("")).size());
}

std::vector<ReceivedMail> RealSmtpServer::mails() const {
    std::vector<ReceivedMail> result;
    // Folders count from 1 without gaps: with 1 and 2 present, the missing envelope of 3 ends the
    // list at two mails.
    for (int n = 1;; ++n) {
        const std::string folder = folder_ + "/" + std::to_string(n) + "/";
        const std::optional<std::string> envelope = fileText(folder + "envelope");
        if (!envelope) return result;
        ReceivedMail mail;
        std::vector<std::string> addresses = lines(*envelope);
        // The envelope holds the sender on its first line and a recipient on each line after it.
        if (!addresses.empty()) {
            mail.mailFrom = addresses.front();
            mail.rcptTos.assign(addresses.begin() + 1, addresses.end());
        }
        for (const std::string& name : lines(fileText(folder + "headers").value_or("")))
            if (auto value = fileText(folder + "header." + name)) mail.headers.emplace_back(name, *value);
        mail.body = fileText(folder + "text").value_or("");
        // A missing file compares unequal and gives false.
        mail.multipart = fileText(folder + "multipart") == "yes";
        // Parts count from 0, and the first missing name file ends them; a missing data file gives
        // empty bytes.
        for (int k = 0;; ++k) {
            const std::string part = folder + "part-" + std::to_string(k);
            std::optional<std::string> name = fileText(part + ".name");
            if (!name) break;
            mail.attachments.emplace_back(std::move(*name), fileText(part + ".data").value_or(""));
        }
        result.push_back(std::move(mail));
    }
}

}  // namespace qc::test
