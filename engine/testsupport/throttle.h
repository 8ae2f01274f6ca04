// A TCP proxy on 127.0.0.1 in front of a peer that limits what clients send to it (per
// connection) and counts the bytes in both directions, so uploads to a fast local peer last long
// enough for a pause or a kill to land mid-file, and a test can see how much was sent. It can
// also hold all traffic once a number of bytes went through, so that a transfer can't end
// before the test has done what it waits to do, however slow or fast the machine.
//
//   MotoServer moto;
//   ThrottleProxy slow(moto.port(), 32 << 20);   // 32 MiB/s per connection
//   slow.holdAfter(80 << 20, -1);                // no more than 80 MiB up until release()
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

  int port() const { return m_port; }
  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(m_port); }
  // Bytes clients have sent through the proxy so far, and bytes sent back to them.
  int64_t bytesUp() const;
  int64_t bytesDown() const;
  // Lets no more than these totals through (bytes from clients, bytes to them; a negative
  // value: no limit) and holds the rest where it is until release().
  void holdAfter(int64_t up, int64_t down);
  void release();
  // Whether some connection waits at a limit right now.
  bool holding() const;
  // Client connections still open through the proxy (both halves of a connection end when
  // the client has gone and the peer closed its side).
  int connections() const;

  struct State;

 private:
  void acceptLoop();
  std::shared_ptr<State> m_state;
  int m_listenFd = -1;
  int m_wake[2] = {-1, -1};
  int m_port = 0;
  int m_target = 0;
  int64_t m_rate = 0;
  std::thread m_thread;
};

// Hex SHA-256 of a file's content (empty when it can't be read).
std::string fileSha256(const std::string& path);

}  // namespace vfs::test
