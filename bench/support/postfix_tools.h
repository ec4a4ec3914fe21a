#pragma once
// Postfix's smtp-sink and smtp-source as the benchmarks' yardstick: one sink
// on a loopback port for a whole run, and smtp-source timed against it.
#include <netinet/in.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qc::bench {

// Starts a program with its output (and errors) going to outFd when given.
pid_t spawn(const std::vector<std::string>& args, int outFd = -1);
// Ends a program spawn() started and waits for it.
void stop(pid_t pid);
// Waits for the program; true when it exited with 0.
bool succeeded(pid_t pid);

// 127.0.0.1 at the port.
sockaddr_in loopback(int port);
int freeLoopbackPort();
bool accepts(int port);
// Waits (bounded, about five seconds) until the port accepts.
bool awaitAccepting(int port);

// smtp-sink on 127.0.0.1. It counts every mail whose "." it received.
class Sink {
public:
    // pipelining: whether the sink announces PIPELINING in its EHLO reply.
    explicit Sink(bool pipelining);
    ~Sink();
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    bool running() const;
    int port() const { return port_; }
    // Mails received so far (the sink's running counter "mesg=N").
    long received() const;
    // Connections it accepted so far (its counter "sess=N").
    long sessions() const;

private:
    long counter(const char* name) const;

    test::TempDir counterFile_;
    int port_ = 0;
    pid_t pid_ = -1;
};

struct SourceRun {
    int mails = 0;
    long size = 0;  // bytes of each mail
    // One session for all mails (-d) rather than one connection a mail.
    bool keepSession = false;
};

// Mails per second that smtp-source reaches to 127.0.0.1:port, 0 when it failed.
double smtpSourceRate(int port, const SourceRun& run);

}  // namespace qc::bench
