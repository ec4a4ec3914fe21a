#pragma once
// Lets another thread end a connection at once. shutdown() on the socket wakes
// a connect, send or receive that waits on it (the call returns as if the
// server had closed), and once aborted the connection opens no new socket
// until it is reset. The sockets (a connect may try several addresses at once)
// are held under a lock, so one shut down is never a number the system has
// already handed to another file.
#include <mutex>
#include <vector>

namespace qc::transport {

class ConnectionAbort {
public:
    // Any thread: shuts the held sockets down and refuses new ones.
    void abort();
    // Takes new sockets again.
    void reset();
    bool aborted() const;

    // A new socket of the connection; false (the socket not held) once aborted.
    bool hold(int socket);
    // Before the socket is closed.
    void release(int socket);

private:
    mutable std::mutex lock_;
    std::vector<int> sockets_;
    bool aborted_ = false;
};

}  // namespace qc::transport
