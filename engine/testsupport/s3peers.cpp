/*
 * Provides S3 endpoints for tests, either as child processes or as a thread of this one.
 * PeerProcess forks the child and polls until it serves or fails, leaving the reason in its error
 * text; the moto and s3rver classes supply its command line, port and log. FakeHttp handles one
 * connection at a time: it reads a request, asks the handler, records the request under the mutex,
 * answers and closes. Its destructor wakes and joins the thread before closing the descriptors.
 */
#include "testsupport/s3peers.h"
#include "testsupport/sockets.h"

#include <arpa/inet.h>
#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vfs::test {

namespace {

std::string tailOf(const std::string& path) {
  std::ifstream in(path);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Of a 5000-byte log, the first 3000 bytes are skipped.
  return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

}  // namespace

using testsupport::answersHttp;
using testsupport::listeningSocket;

PeerProcess::PeerProcess(const std::vector<std::string>& argv, int port, const std::string& log,
                         int listening, std::vector<std::string> env) {
  std::vector<char*> args;
  std::vector<std::string> copy = argv;
  for (auto& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t parent = ::getpid();
  m_pid = ::fork();
  if (m_pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a crashed test
    // If the parent died before prctl took effect, no signal will come; the changed parent id
    // reveals that. The signal is tied to the thread that forked, so that thread has to outlive
    // the peer.
    if (::getppid() != parent) _exit(1);
    sigset_t none;  // a starter that takes its signals by sigwait has them blocked
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Both files are opened and copied to 0, 1 and 2 before descriptor 3 is replaced, since one of
    // them may itself have been given number 3.
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    // The copy at 3 must survive exec: dup2 clears close-on-exec, and a socket that already is 3
    // gets the flag cleared by hand.
    if (listening == 3)
      ::fcntl(3, F_SETFD, 0);
    else if (listening >= 0)
      ::dup2(listening, 3);
    // putenv keeps the pointer instead of copying, so the strings must last until exec; env does.
    for (auto& e : env) ::putenv(e.data());
    ::execvp(args[0], args.data());
    _exit(127);
  }
  // A copy left open here would keep the port accepting connections after the child has died.
  if (listening >= 0) ::close(listening);
  // Up to a minute for the peer to listen (moto needs a second or two).
  for (int i = 0; i < 600; i++) {
    // A socket handed over already listens, so a bare connection would succeed before the child
    // serves anything; that case needs an HTTP answer.
    if (listening >= 0 ? answersHttp(port) : listensOn(port)) return;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
      // The child is reaped and its number may be reused, so the destructor must not signal it.
      m_pid = -1;
      m_error = argv[0] + " exited before listening:\n" + tailOf(log);
      return;
    }
    ::usleep(100 * 1000);
  }
  // After a timeout the child keeps running and m_pid stays set, which leaves stopping it to the
  // destructor.
  m_error = argv[0] + " doesn't answer on port " + std::to_string(port) + ":\n" + tailOf(log);
}

PeerProcess::~PeerProcess() {
  // Passed to kill, -1 would mean every process this one may signal.
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGTERM);
  // SIGTERM gets five seconds (50 waits of 100 ms) before SIGKILL.
  for (int i = 0; i < 50; i++) {
    if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) return;
    ::usleep(100 * 1000);
  }
  ::kill(m_pid, SIGKILL);
  ::waitpid(m_pid, nullptr, 0);
}

// m_proc is declared after m_dir, so the child is stopped before the folder holding its log is
// removed.
MotoServer::MotoServer() : m_port(0) {
  int listening = listeningSocket(m_port);
  // The web server under moto serves on an inherited listening socket when it is told it runs
  // under its reloader: WERKZEUG_SERVER_FD names the descriptor.
  m_proc = std::make_unique<PeerProcess>(
      std::vector<std::string>{"python3", "-m", "moto.server", "-H", "127.0.0.1", "-p",
                               std::to_string(m_port)},
      m_port, m_dir.path() + "/moto.log", listening,
      std::vector<std::string>{"WERKZEUG_RUN_MAIN=true", "WERKZEUG_SERVER_FD=3"});
}

S3rverServer::S3rverServer() : m_port(freePort()) {
  std::string tools = std::string(ENGINE_SOURCE_DIR) + "/../tools/s3rver";
  std::filesystem::create_directories(m_dir.path() + "/data");
  // Without the package no child is started: m_proc stays null and error() answers m_missing.
  if (!std::filesystem::exists(tools + "/node_modules/@20minutes/s3rver")) {
    m_missing = "s3rver isn't installed in " + tools + ": run scripts/setup";
    return;
  }
  m_proc = std::make_unique<PeerProcess>(
      std::vector<std::string>{"node", tools + "/serve.js", std::to_string(m_port),
                               m_dir.path() + "/data"},
      m_port, m_dir.path() + "/s3rver.log");
}

// serve() stores names in lower case, so name must be given that way. The first match wins, and a
// missing header looks the same as an empty one.
std::string FakeRequest::header(const std::string& name) const {
  for (const auto& [k, v] : headers)
    if (k == name) return v;
  return "";
}

FakeHttp::FakeHttp(std::function<FakeReply(const FakeRequest&)> handler)
    : m_handler(std::move(handler)) {
  m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(m_listenFd, 16);
  socklen_t len = sizeof a;
  ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&a), &len);
  m_port = ntohs(a.sin_port);
  if (::pipe2(m_wakeFd, O_CLOEXEC) != 0) m_wakeFd[0] = m_wakeFd[1] = -1;
  // Started last, because serve() reads both descriptors and the handler without a lock.
  m_thread = std::thread([this] { serve(); });
}

FakeHttp::~FakeHttp() {
  // The byte ends the poll in serve(). A connection already being handled is finished first, so
  // the join can wait for its client.
  if (m_wakeFd[1] >= 0) (void)!::write(m_wakeFd[1], "x", 1);
  m_thread.join();
  ::close(m_listenFd);
  ::close(m_wakeFd[0]);
  ::close(m_wakeFd[1]);
}

std::vector<FakeRequest> FakeHttp::requests() const {
  // The thread may be appending, so callers get a copy made under the lock.
  std::lock_guard<std::mutex> lk(m_mu);
  return m_seen;
}

void FakeHttp::serve() {
  for (;;) {
    pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    // Checked before accepting, so connections still queued at shutdown go unanswered.
    if (fds[1].revents) return;
    int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::string in;
    char buf[65536];
    size_t headerEnd = std::string::npos;
    size_t need = 0;
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      in.append(buf, static_cast<size_t>(n));
      if (headerEnd == std::string::npos) {
        // Searches everything read so far, so a blank line split between two reads is still found.
        headerEnd = in.find("\r\n\r\n");
        if (headerEnd == std::string::npos) continue;
        size_t cl = std::string::npos;
        std::string lowerHead = in.substr(0, headerEnd);
        for (auto& c : lowerHead)
          c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        cl = lowerHead.find("\r\ncontent-length:");
        // "\r\ncontent-length:" has 17 characters, and stoul skips the space after it:
        // "Content-Length: 5" makes need 5. With the head ending at 40, the request is complete at
        // 40 + 4 + 5 = 49 bytes. Without that header the body counts as empty.
        need = cl == std::string::npos ? 0 : std::stoul(in.substr(cl + 17, headerEnd - cl - 17));
      }
      if (in.size() >= headerEnd + 4 + need) break;
    }
    // A client that closes before finishing its head still reaches the handler, with every field
    // empty.
    FakeRequest req;
    if (headerEnd != std::string::npos) {
      std::string head = in.substr(0, headerEnd);
      size_t eol = head.find("\r\n");
      std::string line = head.substr(0, eol);
      // In "GET /b?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters
      // from 4.
      size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
      req.method = line.substr(0, sp1);
      req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
      size_t pos = eol == std::string::npos ? head.size() : eol + 2;
      while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        std::string h = head.substr(pos, end - pos);
        size_t colon = h.find(':');
        if (colon != std::string::npos) {
          std::string name = h.substr(0, colon);
          for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          std::string value = h.substr(colon + 1);
          // A value of nothing but spaces finds npos and is erased whole.
          value.erase(0, value.find_first_not_of(' '));
          req.headers.emplace_back(name, value);
        }
        pos = end + 2;
      }
      req.body = in.substr(headerEnd + 4, need);
    }
    // Called without the lock, so a handler may use requests(), which doesn't hold the current
    // request yet. Recording comes before the answer is written, so a client that has its answer
    // finds its request there.
    FakeReply reply = m_handler(req);
    {
      std::lock_guard<std::mutex> lk(m_mu);
      m_seen.push_back(req);
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Fake\r\n";
    for (const auto& [k, v] : reply.headers) out += k + ": " + v + "\r\n";
    // For HEAD no length is added, which lets the handler state the size of a body that isn't
    // sent.
    if (req.method != "HEAD")
      out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (req.method != "HEAD") out += reply.body;
    size_t off = 0;
    // One write may take just part of the answer, so off moves on until all is sent or the write
    // fails.
    while (off < out.size()) {
      ssize_t n = ::write(fd, out.data() + off, out.size() - off);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
    ::close(fd);
  }
}

}  // namespace vfs::test
