/*
 * Relays TCP connections on the loopback interface to a local port, pacing and counting the bytes
 * on the way, and hashes files so that content can be compared. One thread accepts; each accepted
 * connection gets a detached thread that pumps upward and starts a second one for the way down.
 * They all meet in the shared State, whose mutex guards the caps and the set of open sockets and
 * whose condition variable parks pumps at a cap.
 */
#include "testsupport/throttle.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "base/strings.h"

namespace vfs::test {

// Held by shared_ptr from the proxy and from each connection's threads, because those are detached
// and may still be finishing after the proxy is destroyed.
struct ThrottleProxy::State {
  std::atomic<int64_t> up{0}, down{0};
  std::atomic<bool> stopping{false};
  std::mutex mu;
  std::condition_variable cv;
  int64_t capUp = -1, capDown = -1;  // under mu
  int waiting = 0;                   // pumps held at a cap, under mu
  std::set<int> fds;                 // open connection sockets, shut down when the proxy goes
};

namespace {

// Counts n bytes of one direction, first waiting while they would pass that direction's cap.
// False when the proxy goes meanwhile.
bool admit(ThrottleProxy::State& st, bool upward, int64_t n) {
  std::unique_lock lock(st.mu);
  auto& total = upward ? st.up : st.down;
  auto fits = [&] {
    int64_t cap = upward ? st.capUp : st.capDown;
    // Stopping counts as fitting, so a held pump wakes on shutdown. A chunk passes whole or not at
    // all: with a cap of 100000 and 65536 already counted, another 65536 waits and the total stays
    // at 65536.
    return st.stopping || cap < 0 || total + n <= cap;
  };
  if (!fits()) {
    st.waiting++;
    st.cv.wait(lock, fits);
    st.waiting--;
  }
  total += n;
  return !st.stopping;
}

void pump(std::shared_ptr<ThrottleProxy::State> st, int from, int to, int64_t rate, bool upward) {
  std::vector<char> buf(64 * 1024);
  auto start = std::chrono::steady_clock::now();
  int64_t sent = 0;
  for (;;) {
    ssize_t n = ::recv(from, buf.data(), buf.size(), 0);
    if (n <= 0) break;
    if (!admit(*st, upward, n)) break;
    ssize_t off = 0;
    while (off < n) {
      ssize_t w = ::send(to, buf.data() + off, static_cast<size_t>(n - off), MSG_NOSIGNAL);
      if (w <= 0) goto out;
      off += w;
    }
    sent += n;
    if (rate > 0) {
      // The due time is reckoned from the connection's start, so rounding and late wakeups don't
      // add up. At 33554432 bytes per second, the first 65536 bytes are due 1953 microseconds
      // after the start.
      auto due = start + std::chrono::microseconds(sent * 1000000 / rate);
      if (due > std::chrono::steady_clock::now()) std::this_thread::sleep_until(due);
    }
  }
// Passes the end of the stream on in this direction only; the opposite pump can still deliver what
// remains, such as an answer to a finished request.
out:
  ::shutdown(to, SHUT_WR);
  ::shutdown(from, SHUT_RD);
}

}  // namespace

ThrottleProxy::ThrottleProxy(int targetPort, int64_t upBytesPerSecond)
    : m_state(std::make_shared<State>()), m_target(targetPort), m_rate(upBytesPerSecond) {
  m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int one = 1;
  ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(m_listenFd, 64) != 0)
    return;
  // Port 0 in the bind let the kernel pick a free port; this reads back which one.
  socklen_t len = sizeof a;
  ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&a), &len);
  m_port = ntohs(a.sin_port);
  if (::pipe2(m_wake, O_CLOEXEC) != 0) return;
  m_thread = std::thread([this] { acceptLoop(); });
}

ThrottleProxy::~ThrottleProxy() {
  {
    // Set under the mutex so that a pump which has just tested its condition, but isn't asleep
    // yet, can't miss the notification.
    std::lock_guard lock(m_state->mu);
    m_state->stopping = true;
  }
  m_state->cv.notify_all();
  if (m_wake[1] >= 0) (void)!::write(m_wake[1], "x", 1);
  // The accept thread uses this object and adds sockets to the set, so it must end before the
  // sockets are shut down and the members go.
  if (m_thread.joinable()) m_thread.join();
  {
    std::lock_guard lock(m_state->mu);
    // Unblocks pumps sitting in recv or send. Closing is left to each connection's own thread,
    // which still uses the descriptors.
    for (int fd : m_state->fds) ::shutdown(fd, SHUT_RDWR);
  }
  if (m_listenFd >= 0) ::close(m_listenFd);
  for (int fd : m_wake)
    if (fd >= 0) ::close(fd);
}

int64_t ThrottleProxy::bytesUp() const { return m_state->up.load(); }
int64_t ThrottleProxy::bytesDown() const { return m_state->down.load(); }

void ThrottleProxy::holdAfter(int64_t up, int64_t down) {
  std::lock_guard lock(m_state->mu);
  m_state->capUp = up;
  m_state->capDown = down;
}

void ThrottleProxy::release() {
  holdAfter(-1, -1);
  // Needed because holdAfter() changes the caps without waking anyone.
  m_state->cv.notify_all();
}

bool ThrottleProxy::holding() const {
  std::lock_guard lock(m_state->mu);
  return m_state->waiting > 0;
}

int ThrottleProxy::connections() const {
  std::lock_guard lock(m_state->mu);
  return static_cast<int>(m_state->fds.size() / 2);
}

void ThrottleProxy::acceptLoop() {
  for (;;) {
    pollfd p[2] = {{m_listenFd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    if (p[1].revents || m_state->stopping) return;
    int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(m_target));
    if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(client);
      ::close(server);
      continue;
    }
    // Small request-and-answer protocols (SMB reads) would otherwise wait for delayed
    // acknowledgements at every answer.
    int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    {
      std::lock_guard lock(m_state->mu);
      m_state->fds.insert(client);
      m_state->fds.insert(server);
    }
    auto st = m_state;
    int64_t rate = m_rate;
    std::thread([st, client, server, rate] {
      std::thread down(pump, st, server, client, 0, false);
      pump(st, client, server, rate, true);
      down.join();
      // Erasing and closing under one lock keeps the destructor from shutting down a descriptor
      // number that has been closed and reused.
      std::lock_guard lock(st->mu);
      st->fds.erase(client);
      st->fds.erase(server);
      ::close(client);
      ::close(server);
    }).detach();
  }
}

std::string fileSha256(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  EVP_MD_CTX* c = EVP_MD_CTX_new();
  EVP_DigestInit_ex(c, EVP_sha256(), nullptr);
  std::vector<char> buf(1 << 20);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    // The last read usually comes up short and fails the stream, yet its bytes count: a 1.5 MiB
    // file gives 1048576 bytes, then 524288, and then the loop ends.
    if (in.gcount() > 0) EVP_DigestUpdate(c, buf.data(), static_cast<size_t>(in.gcount()));
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_DigestFinal_ex(c, md, &n);
  EVP_MD_CTX_free(c);
  return hexLower(md, n);
}

}  // namespace vfs::test
