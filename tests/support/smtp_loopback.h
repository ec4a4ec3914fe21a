#pragma once
// Socket pieces of the loopback SMTP servers the tests and benchmarks start:
// a listening socket on a loopback address with a port the system picks.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qc::test {

// A listening socket on a loopback address ("127.0.0.1", "127.0.0.2", "::1")
// and the port given, or with port 0 one the system picks; the port goes to port.
inline int listenOn(const char* address, std::uint16_t& port, int backlog = 8) {
    sockaddr_storage storage{};
    socklen_t size = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (::inet_pton(AF_INET, address, &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        size = sizeof *v4;
    } else if (::inet_pton(AF_INET6, address, &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        size = sizeof *v6;
    } else {
        throw std::invalid_argument("no address");
    }
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), size) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &size) != 0) {
        ::close(fd);
        throw std::runtime_error(std::string("cannot listen on ") + address);
    }
    port = ntohs(storage.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
    return fd;
}

// A listening socket on 127.0.0.1 and an ephemeral port; the port goes to port.
inline int listenOnLoopback(std::uint16_t& port) {
    port = 0;
    return listenOn("127.0.0.1", port);
}

inline void setNoDelay(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// False when the peer has gone.
inline bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// A listener whose backlog is full: a further connect to it is never answered.
struct UnansweredAddress {
    int listener;
    std::vector<int> queued;
    UnansweredAddress(const char* address, std::uint16_t port) {
        // Each connect the backlog holds is answered at once; the first one left waiting shows it full.
        listener = listenOn(address, port, 0);
        for (int i = 0; i < 16; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in peer{};
            peer.sin_family = AF_INET;
            peer.sin_port = htons(port);
            ::inet_pton(AF_INET, address, &peer.sin_addr);
            ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
            pollfd done{fd, POLLOUT, 0};
            if (::poll(&done, 1, 200) == 0) {
                ::close(fd);
                return;  // the backlog is full
            }
            queued.push_back(fd);
        }
        for (int fd : queued) ::close(fd);
        ::close(listener);
        throw std::runtime_error("the backlog never filled");
    }
    UnansweredAddress(const UnansweredAddress&) = delete;
    UnansweredAddress& operator=(const UnansweredAddress&) = delete;
    ~UnansweredAddress() {
        for (int fd : queued) ::close(fd);
        ::close(listener);
    }
};

}  // namespace qc::test
