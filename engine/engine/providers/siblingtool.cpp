/*
 * Runs a command-line tool as a child process in its own process group, feeds its input and drains
 * both outputs from a single poll loop, then reaps it and turns the wait status into a result. The
 * rest supports such runs: a search for the executable, a reader that picks records out of JSON
 * output, and a context that a timer thread cancels. Cancellation, the time limit and normal exit
 * all meet at the same waitpid, so a started child is reaped before runTool returns.
 */
#include "engine/providers/siblingtool.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>

extern char** environ;

namespace vfs::engine {

namespace {

// Closes whatever is still open on every return path. close() sets both the caller's variable and
// the matching list entry to -1, so the destructor can't close a number that has since been
// reused.
struct Fds {
  std::vector<int> fds;
  ~Fds() {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  void close(int& fd) {
    if (fd < 0) return;
    ::close(fd);
    for (int& f : fds)
      if (f == fd) f = -1;
    fd = -1;
  }
};

}  // namespace

int spawnInGroup(pid_t& pid, const std::string& path, const std::vector<std::string>& args,
                 int inFd, int outFd, int errFd) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The copies made by dup2 lack close-on-exec, so they survive into the tool while the O_CLOEXEC
  // originals don't.
  posix_spawn_file_actions_adddup2(&fa, inFd, 0);
  posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  posix_spawn_file_actions_adddup2(&fa, errFd, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t def, none;
  sigemptyset(&def);
  sigaddset(&def, SIGPIPE);  // the engine ignores SIGPIPE; the child's commands must not
  sigaddset(&def, SIGINT);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &def);
  posix_spawnattr_setsigmask(&attr, &none);
  // Group 0 makes the child's pid its group id as well, which is what lets runTool signal the
  // group as -pid.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<std::string> argvS = {path};
  argvS.insert(argvS.end(), args.begin(), args.end());
  // These pointers lead into argvS, which must stay unchanged until posix_spawn returns.
  std::vector<char*> argv;
  for (auto& a : argvS) argv.push_back(a.data());
  argv.push_back(nullptr);
  int rc = ::posix_spawn(&pid, path.c_str(), &fa, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  return rc;
}

Result<ToolRun> runTool(const Context& ctx, const std::string& path,
                        const std::vector<std::string>& args, const std::string& input,
                        std::chrono::milliseconds limit) {
  if (ctx.cancelled()) return cancelledError();
  // Standard input is a socket so that writing to a tool that quit early is no SIGPIPE.
  int in[2], out[2], errp[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0)
    return err(path + ": " + std::strerror(errno));
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]), ::close(in[1]);
    return err(path + ": " + std::strerror(errno));
  }
  if (::pipe2(errp, O_CLOEXEC) != 0) {
    for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    return err(path + ": " + std::strerror(errno));
  }
  Fds owned{{in[0], in[1], out[0], out[1], errp[0], errp[1]}};

  pid_t pid = 0;
  int rc = spawnInGroup(pid, path, args, in[0], out[1], errp[1]);
  // The child has its own copies. If the parent kept the write ends, reading the outputs would
  // never reach end of file.
  owned.close(in[0]);
  owned.close(out[1]);
  owned.close(errp[1]);
  if (rc != 0) return err(path + ": " + std::strerror(rc));

  // The hook, the deadline and the check after the loop may each want to kill; the exchange lets
  // only the first one send the signal.
  auto killed = std::make_shared<std::atomic<bool>>(false);
  CancelHook hook(ctx, [pid, killed] {
    if (!killed->exchange(true)) ::kill(-pid, SIGKILL);
  });
  auto deadline = std::chrono::steady_clock::now() + limit;
  bool timedOut = false;

  ToolRun r;
  ::fcntl(in[1], F_SETFL, O_NONBLOCK);
  size_t off = 0;
  // Closing at once gives a tool that reads its input an immediate end of file.
  if (input.empty()) owned.close(in[1]);
  // The loop waits for both outputs to close, not for the tool to exit, so a grandchild that
  // inherited them keeps it going.
  while ((out[0] >= 0 || errp[0] >= 0) && !ctx.cancelled()) {
    if (limit.count() > 0 && std::chrono::steady_clock::now() >= deadline) {
      timedOut = true;
      if (!killed->exchange(true)) ::kill(-pid, SIGKILL);
      break;
    }
    pollfd fds[3];
    nfds_t n = 0;
    if (out[0] >= 0) fds[n++] = {out[0], POLLIN, 0};
    if (errp[0] >= 0) fds[n++] = {errp[0], POLLIN, 0};
    if (in[1] >= 0) fds[n++] = {in[1], POLLOUT, 0};
    // The 100 ms cap makes a quiet tool's deadline and cancellation get checked regularly; a
    // time-out or an interrupted poll just goes round again.
    if (::poll(fds, n, 100) <= 0) continue;
    for (nfds_t i = 0; i < n; i++) {
      // Any event counts: a hang-up without data must still reach the read that returns 0 and
      // closes this end.
      if (!fds[i].revents) continue;
      if (fds[i].fd == in[1]) {
        ssize_t w = ::send(in[1], input.data() + off, input.size() - off, MSG_NOSIGNAL);
        // A send may take only part: of 100,000 bytes, 60,000 accepted leave off at 60,000 and the
        // next round sends 40,000. A tool that stops reading is no error; its outputs and status
        // still count.
        if (w > 0) off += static_cast<size_t>(w);
        if ((w < 0 && errno != EAGAIN && errno != EINTR) || off == input.size()) owned.close(in[1]);
        continue;
      }
      char buf[65536];
      ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (got <= 0) {
        owned.close(fds[i].fd == out[0] ? out[0] : errp[0]);
        continue;
      }
      (fds[i].fd == out[0] ? r.out : r.err).append(buf, static_cast<size_t>(got));
    }
  }
  if (ctx.cancelled() && !killed->exchange(true)) ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (ctx.cancelled()) return cancelledError();
  // Cancellation was tested first and so wins over a time-out. Seconds are rounded up: 1500 ms
  // reads as 2.
  if (timedOut)
    return err(path + " gave no answer within " + std::to_string((limit.count() + 999) / 1000) +
               " seconds");
  // A non-zero exit is still a successful Result; callers must look at ok() or failure.
  if (WIFEXITED(status)) {
    r.exitStatus = WEXITSTATUS(status);
    if (r.exitStatus != 0) r.failure = "exit status " + std::to_string(r.exitStatus);
  } else if (WIFSIGNALED(status)) {
    r.failure = std::string("signal: ") + strsignal(WTERMSIG(status));
  }
  return r;
}

TimedContext::TimedContext(std::chrono::milliseconds limit) {
  m_timer = std::thread([this, limit] {
    std::unique_lock<std::mutex> lk(m_mu);
    if (!m_cv.wait_for(lk, limit, [this] { return m_done; })) {
      // Set before cancelling, so whoever sees this cancellation finds expired() true; the lock is
      // released before cancel runs.
      m_expired = true;
      lk.unlock();
      m_ctx.cancel();
    }
  });
}

// Wakes the timer early and joins it, since its thread uses this object's members.
TimedContext::~TimedContext() {
  {
    std::lock_guard<std::mutex> lk(m_mu);
    m_done = true;
  }
  m_cv.notify_all();
  m_timer.join();
}

bool TimedContext::expired() const {
  std::lock_guard<std::mutex> lk(m_mu);
  return m_expired;
}

std::string findTool(const std::vector<std::string>& candidates, const std::string& name) {
  auto usable = [](const std::string& p) {
    struct stat st {};
    // Any of the three execute bits is enough; whether this user may run the file isn't tested.
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && (st.st_mode & 0111);
  };
  for (const auto& c : candidates)
    if (usable(c)) return c;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t pos = 0;
  // For "/a:/b" pos goes 0, 3, 6 and stops past the length of 5. Empty entries are skipped, not
  // read as the current folder.
  while (pos <= dirs.size()) {
    size_t colon = dirs.find(':', pos);
    if (colon == std::string::npos) colon = dirs.size();
    std::string dir = dirs.substr(pos, colon - pos);
    if (!dir.empty() && usable(dir + "/" + name)) return dir + "/" + name;
    pos = colon + 1;
  }
  return "";
}

std::vector<Json> toolRecords(const std::string& text, const char* key) {
  auto parsed = parseJson(text);
  if (!parsed) return {};
  // Points into parsed, so the records are copied out before it goes away.
  const Json* list = nullptr;
  if (parsed->is_array())
    list = &*parsed;
  else if (parsed->is_object())
    if (auto it = parsed->find(key); it != parsed->end() && it->is_array()) list = &*it;
  if (!list) return {};
  std::vector<Json> out;
  for (const auto& j : *list)
    if (j.is_object()) out.push_back(j);
  return out;
}

}  // namespace vfs::engine
