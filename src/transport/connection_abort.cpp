#include "transport/connection_abort.h"

#include <sys/socket.h>

namespace qc::transport {

void ConnectionAbort::abort() {
    std::lock_guard guard(lock_);
    aborted_ = true;
    for (int socket : sockets_) ::shutdown(socket, SHUT_RDWR);
}

void ConnectionAbort::reset() {
    std::lock_guard guard(lock_);
    aborted_ = false;
}

bool ConnectionAbort::aborted() const {
    std::lock_guard guard(lock_);
    return aborted_;
}

bool ConnectionAbort::hold(int socket) {
    std::lock_guard guard(lock_);
    if (aborted_) return false;
    sockets_.push_back(socket);
    return true;
}

void ConnectionAbort::release(int socket) {
    std::lock_guard guard(lock_);
    std::erase(sockets_, socket);
}

}  // namespace qc::transport
