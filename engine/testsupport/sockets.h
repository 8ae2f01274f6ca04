// Sockets of 127.0.0.1 for the test peers, shared by the engine's tests and the application's
// (header only: the application's tests include it without linking the engine's test support).
// A peer gets a socket the test has already bound and listens on, rather than a port picked,
// freed and then asked for, which another test's server could take in between under a parallel
// run.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace vfs::testsupport {

// A socket of 127.0.0.1 bound to a port the kernel picks and listening (close-on-exec); -1 on
// failure. `port` gets its port.
inline int listeningSocket(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 128) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(a.sin_port);
  return fd;
}

// A server on the port answers an HTTP request within a second. (A handed-over socket takes
// connections before the server runs, so a connection alone proves nothing.)
inline bool answersHttp(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  bool ok = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    static const char request[] = "GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) > 0) {
      pollfd p{fd, POLLIN, 0};
      char byte = 0;
      ok = ::poll(&p, 1, 1000) == 1 && ::recv(fd, &byte, 1, 0) == 1;
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace vfs::testsupport
