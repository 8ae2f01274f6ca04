/*
 * Runs the engine under an ordinary user id and prepares folders such a user can reach. Whether a
 * folder can be entered is found by trying it in a forked child that has taken on the user's ids,
 * and SharedTempDir picks its base folder from that answer. An engine run keeps its input and
 * output as files in one such folder, which goes away with them when the run returns.
 */
#include "testsupport/unprivileged.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

extern char** environ;

namespace vfs::test {

void makeShared(const std::string& path) { ::chmod(path.c_str(), 0777); }

bool canEnter(const std::string& path, uid_t uid, gid_t gid) {
  // No switch of user is needed or possible here, so access() answers for the calling process,
  // whatever uid was passed without root.
  if (uid == ::geteuid() || ::geteuid() != 0) return ::access(path.c_str(), X_OK) == 0;
  pid_t pid = ::fork();
  if (pid == 0) {
    // Groups go first: once setuid has given up root, the process may no longer change them. The
    // switch stays in the child, so the tests keep their own rights.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) _exit(2);
    _exit(::access(path.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

SharedTempDir::SharedTempDir(uid_t uid, gid_t gid) {
  std::error_code ec;
  std::string base = std::filesystem::temp_directory_path(ec).string();
  if (ec || !canEnter(base, uid, gid)) base = "/tmp";
  if (!canEnter(base, uid, gid)) {
    m_error = "user " + std::to_string(uid) + " can enter neither TMPDIR nor /tmp";
    return;
  }
  std::string tmpl = base + "/vantrelfs-shared-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) {
    m_error = "can't make a folder in " + base;
    return;
  }
  m_path = buf.data();
  ::chmod(m_path.c_str(), 0755);
}

SharedTempDir::~SharedTempDir() {
  if (m_path.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

RunResult runEngineUnprivileged(const std::vector<std::string>& args, const std::string& input,
                                const std::map<std::string, std::string>& env) {
  // Files rather than pipes let the parent simply wait for the exit: large output can't fill a
  // pipe and block the engine.
  SharedTempDir io;
  if (!io.error().empty()) return {-1, "", io.error()};
  makeShared(io.path());
  std::string inPath = io.path() + "/in", outPath = io.path() + "/out",
              errPath = io.path() + "/err";
  {
    int fd = ::open(inPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return {};
    for (size_t off = 0; off < input.size();) {
      ssize_t w = ::write(fd, input.data() + off, input.size() - off);
      if (w <= 0) break;
      off += static_cast<size_t>(w);
    }
    ::close(fd);
  }
  std::vector<std::string> argvS = {VANTRELFS_BIN};
  argvS.insert(argvS.end(), args.begin(), args.end());
  // Everything the child needs is made before fork: only exec-safe calls after it.
  std::vector<std::string> envS;
  for (char** e = environ; *e; e++) {
    std::string kv = *e;
    // Names given in env are left out here and added below unless empty, so no variable appears
    // twice; {"TMPDIR", ""} just removes an inherited TMPDIR.
    if (!env.count(kv.substr(0, kv.find('=')))) envS.push_back(kv);
  }
  for (const auto& [k, v] : env)
    if (!v.empty()) envS.push_back(k + "=" + v);
  std::vector<char*> argv, envp;
  // These pointers lead into the strings of argvS and envS, so neither vector may change from here
  // until the exec.
  for (auto& a : argvS) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envS) envp.push_back(e.data());
  envp.push_back(nullptr);
  bool drop = ::geteuid() == 0;
  pid_t pid = ::fork();
  if (pid == 0) {
    // Opened before the user is dropped, so the redirections work with the tests' own rights.
    int in = ::open(inPath.c_str(), O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || errFd < 0) _exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(errFd, 2);
    if (drop) {
      // Dropping to an ordinary user also drops every capability (no reading past permissions).
      if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
          ::setuid(kUnprivilegedId) != 0)
        _exit(125);
    }
    ::execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  RunResult r;
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return r;
  // A signal death is reported the way shells do: killed by signal 9 gives 137. 125, 126 and 127
  // can also come from the child's own failures before the engine starts.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = slurp(outPath);
  r.err = slurp(errPath);
  return r;
}

}  // namespace vfs::test
