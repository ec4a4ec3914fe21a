#pragma once
// A program the tests run to its end, started with posix_spawn from our own
// code. QProcess is not used for this where send jobs follow in the same
// process: once Qt has reaped a child, ThreadSanitizer no longer sees the main
// thread's locks.
#include <string>
#include <vector>

namespace qc::test {

struct ChildRun {
    bool started = false;
    int exitCode = -1;  // -1: it did not exit by itself
    std::string out;
    std::string err;
};

// Runs args[0] (looked up in PATH) with the rest as its arguments, and waits
// for its end. capture: its output and error go to out and err; otherwise to
// /dev/null.
ChildRun runToEnd(std::vector<std::string> args, bool capture = true);

}  // namespace qc::test
