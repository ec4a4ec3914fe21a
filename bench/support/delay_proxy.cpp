/*
 * Forwards TCP connections to a local port and releases their bytes only after a fixed delay, all
 * in one thread around ppoll. Each client gets a Link of two Directions: readSide queues what
 * arrives with the time it falls due, and writeSide sends what is due. Reads and writes on a link
 * never block, so a slow peer does not hold up the others. The destructor wakes the thread through
 * a pipe and joins it before closing what it polls.
 */
#include "delay_proxy.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "postfix_tools.h"

namespace qc::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Without this the kernel could hold a small piece back until earlier data is acknowledged, adding
// to the intended delay.
void noDelay(int socket) {
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Bytes read from one side, to be written to the other once due.
struct Piece {
    Clock::time_point due;
    std::string bytes;
    std::size_t sent = 0;
};

// Pieces are queued in order of their due times, so looking at the front one is enough. held
// counts a piece in full until its last byte is sent.
struct Direction {
    int from = -1, to = -1;
    std::deque<Piece> pieces;
    std::size_t held = 0;
    bool ended = false;     // the sending side closed its half
    bool passedOn = false;  // and the receiving side was told so
    bool failed = false;

    bool dueNow(Clock::time_point now) const { return !pieces.empty() && pieces.front().due <= now; }
    bool done() const { return failed || (ended && pieces.empty() && passedOn); }
};

// Owns two sockets, each of which appears in both directions, so closing those of up closes all.
struct Link {
    Direction up, down;  // client to server, server to client
    ~Link() {
        ::close(up.from);
        ::close(up.to);
    }
};

void readSide(Direction& d, Clock::time_point due) {
    char buffer[1 << 16];
    const ssize_t count = ::recv(d.from, buffer, sizeof buffer, MSG_DONTWAIT);
    if (count > 0) {
        d.pieces.push_back({due, std::string(buffer, static_cast<std::size_t>(count))});
        d.held += static_cast<std::size_t>(count);
    } else if (count == 0) {
        // Only this half has ended: queued pieces still go out, and the other direction carries
        // on.
        d.ended = true;
    } else if (errno != EAGAIN && errno != EINTR) {
        d.failed = true;
    }
}

void writeSide(Direction& d, Clock::time_point now) {
    while (d.dueNow(now)) {
        Piece& p = d.pieces.front();
        // MSG_NOSIGNAL turns a send to a closed peer into an error instead of a SIGPIPE, which
        // would end the process.
        const ssize_t count =
            ::send(d.to, p.bytes.data() + p.sent, p.bytes.size() - p.sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (count < 0) {
            if (errno != EAGAIN && errno != EINTR) d.failed = true;
            return;
        }
        p.sent += static_cast<std::size_t>(count);
        // The socket took only part. Of 65536 bytes with 40000 sent, the next call goes on with
        // the remaining 25536.
        if (p.sent < p.bytes.size()) return;
        d.held -= p.bytes.size();
        d.pieces.pop_front();
    }
    // The close is passed on only after the last queued byte, or the receiver would lose the tail.
    if (d.ended && d.pieces.empty() && !d.passedOn) {
        ::shutdown(d.to, SHUT_WR);
        d.passedOn = true;
    }
}

}  // namespace

DelayProxy::DelayProxy(int targetPort, std::chrono::microseconds oneWay, std::size_t boundBytes)
    : targetPort_(targetPort), oneWay_(oneWay), bound_(boundBytes) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel choose; getsockname below reads the choice back.
    sockaddr_in a = loopback(0);
    socklen_t length = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0 || ::pipe(wake_) != 0)
        throw std::runtime_error("the delay proxy cannot listen on 127.0.0.1");
    port_ = ntohs(a.sin_port);
    // Started last, because run() uses the listener and the pipe at once.
    thread_ = std::thread([this] { run(); });
}

DelayProxy::~DelayProxy() {
    const char stop = 1;
    (void)!::write(wake_[1], &stop, 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void DelayProxy::run() {
    // Held by pointer because ~Link closes sockets: a growing vector of plain Links would copy
    // them and close sockets still in use.
    std::vector<std::unique_ptr<Link>> links;
    while (true) {
        const Clock::time_point now = Clock::now();
        // Entries 0 and 1 are the pipe and the listener; then come four a link: up.from, up.to,
        // down.from, down.to.
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        Clock::time_point next = Clock::time_point::max();
        for (const auto& link : links) {
            for (Direction* d : {&link->up, &link->down}) {
                // Stop reading while the bound is reached: the sender then waits.
                fds.push_back({d->from, static_cast<short>(!d->ended && d->held < bound_ ? POLLIN : 0), 0});
                // Room to write is asked for only when something is due, since an idle socket is
                // nearly always writable and would keep waking the loop.
                fds.push_back({d->to, static_cast<short>(d->dueNow(now) ? POLLOUT : 0), 0});
                if (!d->pieces.empty() && d->pieces.front().due > now)
                    next = std::min(next, d->pieces.front().due);
            }
        }
        timespec wait{};
        // Null waits without limit, which is right when no piece is pending. With 25 ms left, wait
        // becomes 0 s and 25000000 ns.
        timespec* timeout = nullptr;
        if (next != Clock::time_point::max()) {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(next - now).count();
            wait.tv_sec = static_cast<time_t>(left / 1'000'000'000);
            wait.tv_nsec = static_cast<long>(left % 1'000'000'000);
            timeout = &wait;
        }
        if (::ppoll(fds.data(), fds.size(), timeout, nullptr) < 0 && errno != EINTR) return;
        if (fds[0].revents) return;

        // Taken after the wait, so the delay runs from when the data was noticed.
        const Clock::time_point arrived = Clock::now();
        for (std::size_t i = 0; i < links.size(); ++i) {
            Link& link = *links[i];
            // For link 2 this is 10, its up.from; adding 2 reaches down.from. It holds because
            // links has not changed since fds was filled.
            std::size_t at = 2 + i * 4;
            for (Direction* d : {&link.up, &link.down}) {
                if (fds[at].revents & (POLLIN | POLLHUP | POLLERR)) readSide(*d, arrived + oneWay_);
                at += 2;
            }
        }
        const Clock::time_point sending = Clock::now();
        for (const auto& link : links) {
            writeSide(link->up, sending);
            writeSide(link->down, sending);
        }
        // Must follow the loops above, which rely on positions. One failed direction drops the
        // whole link with whatever it still holds.
        std::erase_if(links, [](const auto& l) {
            return l->up.failed || l->down.failed || (l->up.done() && l->down.done());
        });

        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in target = loopback(targetPort_);
            if (server < 0 ||
                ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
                ::close(client);
                if (server >= 0) ::close(server);
                continue;
            }
            noDelay(client);
            noDelay(server);
            auto link = std::make_unique<Link>();
            // The client's socket is the source of up and the target of down; the server's is the
            // reverse.
            link->up.from = link->down.to = client;
            link->up.to = link->down.from = server;
            links.push_back(std::move(link));
        }
    }
}

}  // namespace qc::bench
