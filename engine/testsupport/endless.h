// A hostile HTTP server on 127.0.0.1 for the answer caps: it reads a request's header lines and
// then answers 200 with a body (or header lines) that never end, until the client hangs up.
// Header only; one thread serves one connection at a time.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "testsupport/sockets.h"

namespace vfs::test {

class EndlessServer {
 public:
  enum class Mode { Body, Headers };

  explicit EndlessServer(Mode mode, int status = 200) : m_mode(mode), m_status(status) {
    m_fd = testsupport::listeningSocket(m_port);
    if (m_fd >= 0) m_thread = std::thread([this] { serve(); });
  }
  ~EndlessServer() {
    m_stop = true;
    if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) ::close(m_fd);
  }
  EndlessServer(const EndlessServer&) = delete;
  EndlessServer& operator=(const EndlessServer&) = delete;

  int port() const { return m_port; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
  // Bytes written to clients so far.
  size_t sent() const { return m_sent; }

 private:
  void serve() {
    while (!m_stop) {
      int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      const std::string status = "HTTP/1.1 " + std::to_string(m_status) + " Status\r\n";
      const std::string head =
          m_mode == Mode::Body
              ? status + "Content-Type: application/json\r\nConnection: close\r\n\r\n"
              : status;
      const std::string piece = m_mode == Mode::Body
                                    ? std::string(65536, ' ')
                                    : "X-Filler: " + std::string(100, 'f') + "\r\n";
      std::string chunk;
      while (chunk.size() < 65536) chunk += piece;
      bool ok = ::send(c, head.data(), head.size(), MSG_NOSIGNAL) > 0;
      while (ok && !m_stop) {
        ssize_t n = ::send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        ok = n > 0;
        if (ok) m_sent += static_cast<size_t>(n);
      }
      ::close(c);
    }
  }

  Mode m_mode;
  int m_status;
  int m_fd = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<size_t> m_sent{0};
  std::thread m_thread;
};

}  // namespace vfs::test
