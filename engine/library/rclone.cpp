#include "library/rclone.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "library/http.h"
#include "library/logline.h"
#include "s3admin/errors.h"

extern char** environ;

namespace vfs::library {

namespace {

// Fills buf from the kernel's random source (the one OpenSSL seeds from, without initialising
// OpenSSL, which takes milliseconds before the child may start); false when no source answers.
bool fillRandom(unsigned char* buf, size_t bytes) {
  size_t got = 0;
  while (got < bytes) {
    ssize_t n = ::getrandom(buf + got, bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got == bytes) return true;
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  while (got < bytes) {
    ssize_t n = ::read(fd, buf + got, bytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return got == bytes;
}

// Fresh random credentials in hex; empty when no random source answers (the child then doesn't
// start: predictable credentials would let any local process drive it).
std::string randomHex(size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  if (!fillRandom(buf.data(), bytes)) return "";
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : buf) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

std::string findInPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find(':', i);
    if (j == std::string::npos) j = p.size();
    std::string dir = p.substr(i, j - i);
    if (dir.empty()) dir = ".";
    std::string cand = dir + "/" + name;
    if (::access(cand.c_str(), X_OK) == 0) return cand;
    i = j + 1;
  }
  return "";
}

const char* kServing = "Serving remote control on http://127.0.0.1:";

// The child's environment: ours without any RCLONE_* variable (they would configure it behind
// our back) and without AWS_CA_BUNDLE, which breaks every S3 remote of this rclone. The library's
// terminal-screen package works out a table of the width of every character when the program
// starts, unless TCELL_MINIMIZE is set: the child never draws a terminal screen, and the table
// was about a twelfth of its start.
std::vector<std::string> childEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; e++) {
    std::string kv = *e;
    if (kv.rfind("RCLONE_", 0) == 0 || kv.rfind("AWS_CA_BUNDLE=", 0) == 0 ||
        kv.rfind("TCELL_MINIMIZE=", 0) == 0)
      continue;
    env.push_back(kv);
  }
  env.push_back("TCELL_MINIMIZE=1");
  return env;
}

// What the binary prints on its standard output for `bin args…` (at most `cap` bytes), when it
// exits with 0.
Result<std::string> outputOfBinary(const std::string& bin, std::vector<std::string> args,
                                   size_t cap) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return err(std::string("pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> env = childEnvironment();
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  std::string arg0 = bin;
  std::vector<char*> argv{arg0.data()};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    return err("the storage library (" + bin + ") can't start: " + std::strerror(rc));
  }
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (text.size() < cap) text.append(buf, std::min(static_cast<size_t>(n), cap - text.size()));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return err("the storage library (" + bin + ") failed");
  return text;
}

// `rclone version` run once: its first line is "rclone <version>". For "hello" while no library
// child runs (a session that only browses this computer never starts one).
Result<std::string> versionOfBinary(const std::string& bin) {
  auto text = outputOfBinary(bin, {"version"}, 65536);
  std::string first = text ? text->substr(0, text->find('\n')) : std::string();
  if (first.rfind("rclone ", 0) != 0)
    return err("the storage library (" + bin + ") didn't tell its version");
  return first.substr(7);
}

// Starts argv as a child of the calling thread, its standard error into errFd, in a process group
// of its own, killed when that thread ends. The child shares the engine's memory until it execs
// (no copy of the engine's page tables, which costs milliseconds on a large process), so it makes
// system calls only; signals stay blocked until the handlers it would share are back to their
// defaults (ignored ones stay ignored, as across a fork and exec).
pid_t spawnChild(char* const* argv, char* const* envp, int errFd, pid_t parent) {
  sigset_t all, old;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  int caught[NSIG];
  int nCaught = 0;
  for (int sig = 1; sig < NSIG; sig++) {
    struct sigaction sa {};
    if (::sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler != SIG_DFL && sa.sa_handler != SIG_IGN)
      caught[nCaught++] = sig;
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  pid_t pid = ::vfork();
  if (pid == 0) {
    for (int i = 0; i < nCaught; i++) ::sigaction(caught[i], &dfl, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) _exit(127);
    int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    ::dup2(errFd, 2);
    ::setpgid(0, 0);  // a terminal's Ctrl-C reaches the engine, which decides what stops
    ::execve(argv[0], argv, envp);
    _exit(127);
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return pid;
}

}  // namespace

// What the starter and the thread that owns the child tell each other.
struct Launch {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  std::string port;
  std::string error;
  pid_t pid = 0;
  bool ended = false;  // the child is gone (told before childExited)
};

std::string stripWrapper(const std::string& message) {
  // rclone wraps causes as "error in <Operation>: <cause>" and "<op> failed: <cause>".
  static const char* prefixes[] = {"error in ListJSON: ", "error in "};
  std::string m = message;
  for (const char* p : prefixes) {
    if (m.rfind(p, 0) == 0) {
      if (std::string(p) == "error in ") {
        auto colon = m.find(": ");
        if (colon != std::string::npos) m = m.substr(colon + 2);
      } else {
        m = m.substr(std::strlen(p));
      }
      break;
    }
  }
  // An S3 service error in the library's words ("Code: message", status line, request id)
  // becomes a sentence; the rest of it goes to the log.
  return s3admin::readableLibraryText(m);
}

Rclone& Rclone::shared() {
  static Rclone* r = new Rclone();  // never destroyed: its child dies with the process
  return *r;
}

void Rclone::configure(const Options& opts) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_opts = opts;
  m_binaryVersion.clear();
}

void Rclone::onStart(StartHook hook) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_hooks.push_back(std::move(hook));
}

bool Rclone::aliveLocked() { return m_pid > 0; }

void Rclone::childExited(pid_t pid) {
  std::lock_guard<std::mutex> lk(m_mu);
  if (m_pid == pid) {
    m_pid = 0;
    m_version.clear();
  }
}

Status Rclone::startLocked() {
  if (!m_launch) VFS_TRY(launchLocked());
  return awaitLocked();
}

void Rclone::startEarly() {
  std::lock_guard<std::mutex> lk(m_mu);
  if (aliveLocked() || m_launch) return;
  (void)launchLocked();  // a failure to fork is met again, and reported, by the first call
}

Status Rclone::launchLocked() {
  std::string bin = findInPath(m_opts.rcloneBinary);
  if (bin.empty()) return err("the storage library (" + m_opts.rcloneBinary + ") isn't installed");

  std::vector<std::string> args = {
      bin, "rcd", "--rc-addr", "127.0.0.1:0", "--config", "", "--rc-serve", "--ask-password=false",
      "--checkers", "8", "--transfers", "4", "--log-level", m_opts.verbose ? "INFO" : "NOTICE",
      "--stats-log-level", "DEBUG", "--rc-job-expire-duration", "10m", "--rc-server-read-timeout",
      "8760h", "--rc-server-write-timeout", "8760h",
      // One JSON record per line, whatever a message holds: libraryLogLine writes it as a line
      // of the usual format with its control characters escaped.
      "--use-json-log"};
  if (m_opts.fastList) args.push_back("--fast-list");

  Endpoint ep;
  ep.user = randomHex(16);
  ep.pass = randomHex(24);
  if (ep.user.empty() || ep.pass.empty())
    return err("the storage library can't start: no random source for its credentials");
  std::vector<std::string> env = childEnvironment();
  env.push_back("RCLONE_RC_USER=" + ep.user);
  env.push_back("RCLONE_RC_PASS=" + ep.pass);

  auto launch = std::make_shared<Launch>();
  pid_t parent = ::getpid();
  // The child is forked from a thread that lives exactly as long as the child: the parent-death
  // signal fires when the forking thread ends, so a short-lived request thread won't do.
  std::thread([this, launch, args, env, parent, verbose = m_opts.verbose] {
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
      std::lock_guard<std::mutex> lk(launch->mu);
      launch->error = std::string("pipe: ") + std::strerror(errno);
      launch->done = true;
      launch->cv.notify_all();
      return;
    }
    pid_t pid = spawnChild(argv.data(), envp.data(), errPipe[1], parent);
    ::close(errPipe[1]);
    if (pid < 0) {
      ::close(errPipe[0]);
      std::lock_guard<std::mutex> lk(launch->mu);
      launch->error = std::string("fork: ") + std::strerror(errno);
      launch->done = true;
      launch->cv.notify_all();
      return;
    }
    {
      std::lock_guard<std::mutex> lk(launch->mu);
      launch->pid = pid;
    }
    FILE* in = ::fdopen(errPipe[0], "r");
    char* line = nullptr;
    size_t cap = 0;
    bool announced = false;
    std::string early;
    while (::getline(&line, &cap, in) > 0) {
      std::string l = libraryLogLine(line);
      if (!announced) {
        auto pos = l.find(kServing);
        if (pos != std::string::npos) {
          std::string rest = l.substr(pos + std::strlen(kServing));
          std::string port;
          for (char c : rest) {
            if (c < '0' || c > '9') break;
            port += c;
          }
          std::lock_guard<std::mutex> lk(launch->mu);
          launch->port = port;
          launch->done = true;
          launch->cv.notify_all();
          announced = true;
          continue;
        }
        early += l;
      }
      // The library's own log lines reach stderr only when verbose: its failures come back
      // as errors, which the engine reports once. Lines of failed calls repeat those errors.
      if (!verbose) continue;
      if (l.find(" : rc: \"") != std::string::npos && l.find("ERROR") != std::string::npos)
        continue;
      std::fputs(l.c_str(), stderr);
    }
    std::free(line);
    std::fclose(in);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    {
      std::lock_guard<std::mutex> lk(launch->mu);
      launch->ended = true;
      if (!launch->done) {
        launch->error = "the storage library exited before it was ready";
        if (!early.empty()) launch->error += ": " + early;
        while (!launch->error.empty() && launch->error.back() == '\n') launch->error.pop_back();
        launch->done = true;
        launch->cv.notify_all();
      }
    }
    childExited(pid);
  }).detach();
  m_launch = launch;
  m_launchEp = ep;
  return Status::success();
}

Status Rclone::awaitLocked() {
  std::shared_ptr<Launch> launch = std::move(m_launch);
  m_launch.reset();
  Endpoint ep = m_launchEp;
  std::unique_lock<std::mutex> lk(launch->mu);
  if (!launch->cv.wait_for(lk, std::chrono::seconds(30), [&] { return launch->done; })) {
    if (launch->pid > 0) ::kill(launch->pid, SIGKILL);
    return err("the storage library didn't start in time");
  }
  if (!launch->error.empty() || launch->port.empty()) {
    return err(launch->error.empty() ? "the storage library didn't report its address"
                                     : launch->error);
  }
  // Started early, it may have died while nobody waited: the next call starts another.
  if (launch->ended) return err("the storage library exited right after it started");
  ep.url = "http://127.0.0.1:" + launch->port + "/";
  ep.pid = launch->pid;
  m_pid = launch->pid;
  m_ep = ep;
  m_version.clear();
  return Status::success();
}

static Result<Json> decodeReply(const HttpReply& reply) {
  Json body = Json::parse(reply.body, nullptr, false);
  if (reply.status != 200) {
    if (!body.is_discarded() && body.is_object() && body.contains("error") &&
        body["error"].is_string())
      return err(stripWrapper(body["error"].get<std::string>()));
    return err("storage library: HTTP " + std::to_string(reply.status));
  }
  if (body.is_discarded()) return err("storage library: invalid reply");
  return body;
}

static Result<Json> rawCall(const Context& ctx, const Endpoint& ep, const std::string& method,
                            const Json& params) {
  auto reply = postJson(ctx, ep.url + method, ep.user, ep.pass, dumpCompact(params));
  if (!reply) return reply.error();
  return decodeReply(*reply);
}

Status Rclone::ensureStarted() {
  std::lock_guard<std::mutex> lk(m_mu);
  if (aliveLocked()) return Status::success();
  VFS_TRY(startLocked());
  Endpoint ep = m_ep;
  RawCall raw = [ep](const std::string& method, const Json& params) {
    return rawCall(Context::background(), ep, method, params);
  };
  for (auto& hook : m_hooks) hook(raw, ep.pid);
  return Status::success();
}

Result<std::string> Rclone::callText(const Context& ctx, const std::string& method,
                                     const Json& params) {
  std::string text;
  VFS_TRY(callStream(ctx, method, params, [&](std::string_view piece) { text.append(piece); }));
  return text;
}

Status Rclone::callStream(const Context& ctx, const std::string& method, const Json& params,
                          const std::function<void(std::string_view)>& onData) {
  std::string body = dumpCompact(params);
  bool delivered = false;
  auto deliver = [&](std::string_view piece) {
    delivered = true;
    onData(piece);
  };
  for (int attempt = 0;; attempt++) {
    auto ep = endpoint();
    if (!ep) return ep.error();
    auto reply = postJson(ctx, ep->url + method, ep->user, ep->pass, body, deliver);
    if (reply) {
      if (reply->status == 200) return Status::success();
      auto failed = decodeReply(*reply);
      return failed.error();
    }
    // A reply cut short after some of it was handed over can't be asked again.
    if (reply.error().cancelled || attempt > 0 || delivered) return reply.error();
    // When the child died under this call, start a new one and ask again once.
    bool died = false;
    for (int i = 0; i < 100 && !died; i++) {
      died = pid() != ep->pid;
      if (!died) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!died) return reply.error();
  }
}

Result<Json> Rclone::call(const Context& ctx, const std::string& method, const Json& params) {
  auto text = callText(ctx, method, params);
  if (!text) return text.error();
  Json body = Json::parse(*text, nullptr, false);
  if (body.is_discarded()) return err("storage library: invalid reply");
  return body;
}

Result<Endpoint> Rclone::endpoint() {
  VFS_TRY(ensureStarted());
  std::lock_guard<std::mutex> lk(m_mu);
  return m_ep;
}

Result<Json> Rclone::providers(const Context& ctx) {
  std::string bin;
  {
    std::lock_guard<std::mutex> lk(m_mu);
    if (!aliveLocked()) {
      bin = findInPath(m_opts.rcloneBinary);
      if (bin.empty())
        return err("the storage library (" + m_opts.rcloneBinary + ") isn't installed");
    }
  }
  if (bin.empty()) return call(ctx, "config/providers");
  // No child runs: the binary lists its backends itself and ends (a child that stayed for this
  // alone would hold 50 MiB for the rest of the session).
  auto text = outputOfBinary(bin, {"config", "providers", "--config", ""}, 64u << 20);
  if (!text) return text.error();
  Json list = Json::parse(*text, nullptr, false);
  if (!list.is_array()) return err("the storage library (" + bin + ") didn't list its backends");
  Json reply = Json::object();
  reply["providers"] = std::move(list);
  return reply;
}

Result<std::string> Rclone::version(const Context& ctx) {
  std::string bin;
  {
    std::lock_guard<std::mutex> lk(m_mu);
    if (!m_version.empty() && aliveLocked()) return m_version;
    if (!aliveLocked()) {
      // No child runs: don't start one just to ask. The binary tells its version itself, once.
      if (!m_binaryVersion.empty()) return m_binaryVersion;
      bin = findInPath(m_opts.rcloneBinary);
      if (bin.empty())
        return err("the storage library (" + m_opts.rcloneBinary + ") isn't installed");
    }
  }
  if (!bin.empty()) {
    auto v = versionOfBinary(bin);
    if (!v) return v.error();
    std::lock_guard<std::mutex> lk(m_mu);
    m_binaryVersion = *v;
    return *v;
  }
  auto r = call(ctx, "core/version");
  if (!r) return r.error();
  std::string v = r->value("version", "");
  std::lock_guard<std::mutex> lk(m_mu);
  m_version = v;
  return v;
}

pid_t Rclone::pid() {
  std::lock_guard<std::mutex> lk(m_mu);
  return m_pid;
}

Status Rclone::setFastList(bool on) {
  pid_t running;
  {
    std::lock_guard<std::mutex> lk(m_mu);
    m_opts.fastList = on;
    running = m_pid;
  }
  if (running <= 0) return Status::success();
  auto r = call(Context::background(), "options/set", Json{{"main", {{"UseListR", on}}}});
  if (!r) return r.error();
  return Status::success();
}

void Rclone::stop() {
  pid_t p;
  {
    std::lock_guard<std::mutex> lk(m_mu);
    p = m_pid;
  }
  if (p > 0) ::kill(p, SIGKILL);
  for (int i = 0; i < 200 && pid() == p && p > 0; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace vfs::library
