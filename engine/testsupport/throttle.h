// A TCP proxy on 127.0.0.1 in front of a peer that limits what clients send to it (per
// connection) and counts those bytes, so uploads to a fast local peer last long enough for a
// pause or a kill to land mid-file, and a test can see how much was sent.
//
//   MotoServer moto;
//   ThrottleProxy slow(moto.port(), 32 << 20);   // 32 MiB/s per connection
//   ... endpoint = slow.endpoint() ...
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace vfs::test {

class ThrottleProxy {
public:
    ThrottleProxy(int targetPort, int64_t upBytesPerSecond);
    ~ThrottleProxy();
    ThrottleProxy(const ThrottleProxy&) = delete;
    ThrottleProxy& operator=(const ThrottleProxy&) = delete;

    int port() const { return port_; }
    std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Bytes clients have sent through the proxy so far.
    int64_t bytesUp() const;

    struct State;

private:
    void acceptLoop();
    std::shared_ptr<State> state_;
    int listenFd_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    int target_ = 0;
    int64_t rate_ = 0;
    std::thread thread_;
};

// Hex SHA-256 of a file's content (empty when it can't be read).
std::string fileSha256(const std::string& path);

}  // namespace vfs::test
