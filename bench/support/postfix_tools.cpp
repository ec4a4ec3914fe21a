/*
 * Runs Postfix's smtp-sink and smtp-source as child processes and turns what they do into numbers.
 * A Sink finds a free port, starts the program with its output going to a temporary file, and
 * waits until the port accepts; its counters are then read back from that file. smtpSourceRate
 * times a whole smtp-source process from start to exit. A failed spawn gives -1, which stop() and
 * succeeded() both accept.
 */
#include "postfix_tools.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

extern char** environ;

namespace qc::bench {
namespace {

// Postfix puts its tools in /usr/sbin, which a user's PATH may lack.
std::string postfixTool(const std::string& name) {
    const std::string inSbin = "/usr/sbin/" + name;
    // Otherwise the bare name is returned, which posix_spawnp looks up in PATH.
    return ::access(inSbin.c_str(), X_OK) == 0 ? inSbin : name;
}

}  // namespace

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

pid_t spawn(const std::vector<std::string>& args, int outFd) {
    std::vector<char*> argv;
    // The pointers lead into args, which outlives the spawn call; the list must end with a null.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With no outFd the child shares the caller's output.
    if (outFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
        posix_spawn_file_actions_adddup2(&actions, outFd, 2);
    }
    pid_t pid = -1;
    // The error comes back as the return value, and pid is unspecified then, hence the reset to
    // -1.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void stop(pid_t pid) {
    // Essential for a failed spawn: kill with -1 would signal every process the user may signal,
    // and with 0 the caller's own group.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

bool succeeded(pid_t pid) {
    int status = 0;
    // A program ended by a signal counts as failed. This reaps the child, so call it once for a
    // pid.
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Binding to port 0 makes the kernel pick a port; the socket is closed so that the sink can bind
// it.
int freeLoopbackPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// Makes a real connection and drops it unused.
bool accepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopback(port);
    const bool ok = ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

bool awaitAccepting(int port) {
    // 500 tries with 10 ms between them make up the five seconds.
    for (int i = 0; i < 500; ++i) {
        if (accepts(port)) return true;
        const timespec pause{0, 10'000'000};
        ::nanosleep(&pause, nullptr);
    }
    return false;
}

Sink::Sink(bool pipelining) {
    port_ = freeLoopbackPort();
    // The child gets its own copies of this descriptor, so it is closed here after the spawn.
    const int out = ::open(counterFile_.file("sink.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args{postfixTool("smtp-sink")};
    if (::geteuid() == 0) args.insert(args.end(), {"-u", "nobody"});  // it refuses to run as root
    if (!pipelining) args.push_back("-p");
    // -c: the running counters of sessions and mails.
    args.insert(args.end(), {"-c", "127.0.0.1:" + std::to_string(port_), "256"});
    pid_ = spawn(args, out);
    ::close(out);
    // A sink that never comes up does not throw; running() tells.
    if (pid_ > 0) awaitAccepting(port_);
}

Sink::~Sink() {
    // The process has ended before counterFile_ is destroyed.
    stop(pid_);
}

bool Sink::running() const {
    return pid_ > 0 && accepts(port_);
}

long Sink::counter(const char* name) const {
    std::ifstream in(counterFile_.file("sink.out"), std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    const std::string key = std::string(name) + "=";
    // The output repeats the counters as they grow, so the last one counts: after "mesg=7" and
    // then "mesg=8" this yields 8. Before any is written the result is 0.
    const auto at = text.rfind(key);
    return at == std::string::npos ? 0 : std::atol(text.c_str() + at + key.size());
}

long Sink::received() const {
    return counter("mesg");
}

// Each probe of running() counts as a session too; callers compare differences.
long Sink::sessions() const {
    return counter("sess");
}

double smtpSourceRate(int port, const SourceRun& run) {
    std::vector<std::string> args{postfixTool("smtp-source"),
                                  "-s",
                                  "1",
                                  "-m",
                                  std::to_string(run.mails),
                                  "-l",
                                  std::to_string(run.size),
                                  "-f",
                                  "me@example.org",
                                  "-t",
                                  "you@example.org"};
    if (run.keepSession) args.push_back("-d");
    args.push_back("127.0.0.1:" + std::to_string(port));
    // Starting the process is part of the time, so few mails give a lower rate. 60 mails in 1.5 s
    // make 40.
    const auto start = std::chrono::steady_clock::now();
    const bool ok = succeeded(spawn(args));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ok ? run.mails / seconds : 0;
}

}  // namespace qc::bench
