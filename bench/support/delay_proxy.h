#pragma once
// A slow network on loopback for benchmarks: a user-space proxy on
// 127.0.0.1 that forwards every connection to a port of 127.0.0.1 and holds
// each piece of data for a fixed time in either direction, so a round trip
// takes twice that. It holds at most a bounded number of bytes a direction;
// beyond that it stops reading until the far side takes them, as a real link
// would. One thread serves every connection.
#include <chrono>
#include <cstddef>
#include <thread>

namespace qc::bench {

class DelayProxy {
public:
    DelayProxy(int targetPort, std::chrono::microseconds oneWay, std::size_t boundBytes = 4u << 20);
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    int port() const { return port_; }

private:
    void run();

    int targetPort_;
    std::chrono::microseconds oneWay_;
    std::size_t bound_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};  // a byte here ends the thread
    std::thread thread_;
};

}  // namespace qc::bench
