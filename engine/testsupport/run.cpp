/*
 * Starts programs and collects what they print, and gives tests temporary folders, scoped
 * environment variables, ports and a look at running processes. runEngine puts the binary's path
 * in front and leaves the rest to runProgram, which forks, serves the three pipes from one poll
 * loop and then reaps the child. ScopedEnv changes this process's own environment, which
 * runProgram copies at each call, so children started during its life inherit the value unless the
 * call's env overrides it.
 */
#include "testsupport/run.h"

#include <cstdlib>
#include <cstring>
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vfs::test {

RunResult runEngine(const std::vector<std::string>& args, const std::string& input,
                    const std::map<std::string, std::string>& env) {
  std::vector<std::string> argv = {VANTRELFS_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv, input, env);
}

RunResult runProgram(const std::vector<std::string>& argvIn, const std::string& input,
                     const std::map<std::string, std::string>& env) {
  int in[2], out[2], errp[2];
  // Close-on-exec keeps these ends out of programs started from other threads; a stray copy of a
  // write end would hold back the end of file awaited below.
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(errp, O_CLOEXEC)) return {};
  std::vector<std::string> envs;
  for (char** e = environ; *e; e++) {
    std::string kv = *e;
    std::string key = kv.substr(0, kv.find('='));
    // An overridden name is dropped here and comes back below if it has a value, which is how an
    // empty value removes a variable.
    if (env.count(key)) continue;
    envs.push_back(kv);
  }
  for (const auto& [k, v] : env)
    if (!v.empty()) envs.push_back(k + "=" + v);
  // exec wants writable char pointers. They point into argvS and envs, which must not change from
  // here on.
  std::vector<std::string> argvS = argvIn;
  std::vector<char*> argv, envp;
  for (auto& a : argvS) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(errp[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], errp[0], errp[1]}) ::close(fd);
    ::execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(errp[1]);
  RunResult r;
  size_t off = 0;
  bool inOpen = true;
  if (input.empty()) {
    ::close(in[1]);
    inOpen = false;
  }
  ::fcntl(in[1], F_SETFL, O_NONBLOCK);
  bool outOpen = true, errOpen = true;
  // Input and output share one loop because a child may fill its stdout pipe before it has read
  // all its input; writing everything first would then block both sides. The loop ends when both
  // outputs reach end of file, so a grandchild that keeps them open prolongs it.
  while (outOpen || errOpen) {
    pollfd fds[3];
    int n = 0;
    if (outOpen) fds[n++] = {out[0], POLLIN, 0};
    if (errOpen) fds[n++] = {errp[0], POLLIN, 0};
    if (inOpen) fds[n++] = {in[1], POLLOUT, 0};
    ::poll(fds, n, 1000);
    for (int i = 0; i < n; i++) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in[1]) {
        ssize_t w = ::write(in[1], input.data() + off, input.size() - off);
        if (w > 0) off += static_cast<size_t>(w);
        // Closing after the last byte is what gives the child end of file on stdin.
        if (w < 0 || off == input.size()) {
          ::close(in[1]);
          inOpen = false;
        }
        continue;
      }
      char buf[65536];
      ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got <= 0) {
        if (fds[i].fd == out[0])
          outOpen = false;
        else
          errOpen = false;
        continue;
      }
      (fds[i].fd == out[0] ? r.out : r.err).append(buf, static_cast<size_t>(got));
    }
  }
  if (inOpen) ::close(in[1]);
  ::close(out[0]);
  ::close(errp[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Death by a signal is reported the way shells do: SIGKILL (9) gives 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vantrelfs-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable, terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  m_path = ::mkdtemp(buf.data());
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

ScopedEnv::ScopedEnv(const std::string& name, const std::string& value) : m_name(name) {
  // m_had tells an unset variable from an empty one, so the destructor can restore either.
  if (const char* v = std::getenv(name.c_str())) {
    m_had = true;
    m_old = v;
  }
  if (value.empty()) {
    ::unsetenv(name.c_str());
  } else {
    ::setenv(name.c_str(), value.c_str(), 1);
  }
}

ScopedEnv::~ScopedEnv() {
  if (m_had) {
    ::setenv(m_name.c_str(), m_old.c_str(), 1);
  } else {
    ::unsetenv(m_name.c_str());
  }
}

int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  // sin_port is still 0, which lets the kernel choose; getsockname reads the choice back.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

bool listensOn(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The kernel completes a connection as soon as the socket listens, even if its owner hasn't
  // called accept yet.
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

std::vector<int> processesMatching(const std::string& needle) {
  std::vector<int> pids;
  DIR* d = ::opendir("/proc");
  if (!d) return pids;
  while (dirent* e = ::readdir(d)) {
    // Names that aren't numbers, such as "self", give 0 and are skipped.
    int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    // A process may end while it is read (ESRCH): it then matches nothing.
    std::string cmd;
    int fd = ::open((std::string("/proc/") + e->d_name + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) cmd.append(buf, static_cast<size_t>(n));
    ::close(fd);
    // Arguments end in NUL here; as spaces, "sleep" and "60" read "sleep 60 ", which a needle with
    // a space can match.
    for (auto& c : cmd)
      if (c == '\0') c = ' ';
    if (cmd.rfind(needle, 0) == 0 || cmd.find(needle) != std::string::npos) pids.push_back(pid);
  }
  ::closedir(d);
  return pids;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace vfs::test
