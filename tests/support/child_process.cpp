/*
 * Starts a program with posix_spawnp, gathers or discards its two output streams, then reaps it.
 * The result is filled in step by step, so a failure on the way leaves started false or exitCode
 * at -1. With capture on, reading goes on until both streams have ended, and only then is the
 * child waited for.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

extern char** environ;

namespace qc::test {

ChildRun runToEnd(std::vector<std::string> args, bool capture) {
    ChildRun run;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    // Close-on-exec keeps the pipe ends themselves out of the child; the copies that adddup2 makes
    // on 1 and 2 stay open there.
    if (capture && (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (capture) {
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    run.started = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must go first: while one is open, its stream never reports an end
    // and the loop below would not finish.
    if (capture) {
        ::close(out[1]);
        ::close(err[1]);
        // Both streams are read as they come, so that neither fills its pipe and stalls the child.
        std::array<pollfd, 2> streams{pollfd{out[0], POLLIN, 0}, pollfd{err[0], POLLIN, 0}};
        std::array<std::string*, 2> into{&run.out, &run.err};
        for (int open = 2; open > 0 && ::poll(streams.data(), streams.size(), -1) >= 0;) {
            for (std::size_t i = 0; i < streams.size(); ++i) {
                if (streams[i].fd < 0 || !streams[i].revents) continue;
                char buffer[4096];
                const ssize_t count = ::read(streams[i].fd, buffer, sizeof buffer);
                if (count > 0) {
                    into[i]->append(buffer, static_cast<std::size_t>(count));
                } else {
                    ::close(streams[i].fd);
                    // poll skips a negative descriptor.
                    streams[i].fd = -1;
                    --open;
                }
            }
        }
    }
    int status = 0;
    // A child killed by a signal keeps exitCode at -1.
    if (run.started && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

}  // namespace qc::test
