#include "testsupport/peers.h"

#include "testsupport/run.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vfs::test {

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The port a serve command says it bound, from its log; 0 while it hasn't said.
//   sftp:   "… NOTICE: SFTP server listening on 127.0.0.1:40213"
//   webdav: "… NOTICE: Local file system at /x: WebDav Server started on http://127.0.0.1:40213/"
int boundPort(const std::string& log) {
  static const std::regex line(
      R"((SFTP server listening on |WebDav Server started on http://)127\.0\.0\.1:([0-9]{1,5})/?\r?$)");
  std::istringstream in(log);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_search(l, m, line)) return std::stoi(m[2].str());
  }
  return 0;
}

}  // namespace

RclonePeer::RclonePeer(const Options& opts) : m_opts(opts) {
  // rclone's serve commands take only an address. sftp and webdav are given port 0 and say the
  // port they bound; http says nothing, so it gets a port picked and freed just before.
  const bool tellsPort = opts.kind == "sftp" || opts.kind == "webdav";
  if (!tellsPort) m_port = freePort();
  std::string tmpl =
      (std::filesystem::temp_directory_path() / "vantrelfs-peer-XXXXXX.log").string();
  int logFd = ::mkstemps(tmpl.data(), 4);
  if (logFd < 0) {
    m_error = "no log file for rclone serve in " + std::filesystem::temp_directory_path().string();
    return;
  }
  m_log = tmpl;
  std::vector<std::string> argv = {"rclone",   "serve",    opts.kind,
                                   opts.dir,   "--addr",   "127.0.0.1:" + std::to_string(m_port),
                                   "--config", "/dev/null"};
  if (!opts.user.empty()) argv.insert(argv.end(), {"--user", opts.user, "--pass", opts.pass});
  argv.insert(argv.end(), opts.extra.begin(), opts.extra.end());
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  // The server reads no RCLONE_* settings of the tests' environment (an address, a user).
  std::vector<char*> env;
  for (char** e = environ; *e; e++)
    if (std::string_view(*e).rfind("RCLONE_", 0) != 0) env.push_back(*e);
  env.push_back(nullptr);

  pid_t parent = ::getpid();
  m_pid = ::fork();
  if (m_pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a crashed test
    if (::getppid() != parent) _exit(1);
    sigset_t none;  // a starter that takes its signals by sigwait has them blocked
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(logFd, 1);
    ::dup2(logFd, 2);
    ::execvpe(args[0], args.data(), env.data());
    _exit(127);
  }
  ::close(logFd);
  for (int i = 0; i < 600; i++) {  // up to a minute: the first sftp start makes host keys
    if (tellsPort) {
      // Said once the socket listens.
      if ((m_port = boundPort(readFile(m_log))) > 0) return;
    } else if (listensOn(m_port)) {
      return;
    }
    if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
      m_pid = 0;
      m_error = "rclone serve " + opts.kind + " exited before listening:\n" + readFile(m_log);
      return;
    }
    ::usleep(100 * 1000);
  }
  m_error = "rclone serve " + opts.kind + " doesn't listen" +
            (tellsPort ? std::string() : " on port " + std::to_string(m_port)) + ":\n" +
            readFile(m_log);
}

RclonePeer::~RclonePeer() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGTERM);
    bool gone = false;
    for (int i = 0; i < 50 && !gone; i++) {
      gone = ::waitpid(m_pid, nullptr, WNOHANG) == m_pid;
      if (!gone) ::usleep(100 * 1000);
    }
    if (!gone) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  if (!m_log.empty()) ::unlink(m_log.c_str());
}

std::map<std::string, std::string> RclonePeer::settings() const {
  std::string host = "127.0.0.1", port = std::to_string(m_port);
  std::map<std::string, std::string> s;
  if (m_opts.kind == "sftp" || m_opts.kind == "ftp") {
    s = {{"host", host}, {"port", port}};
    if (!m_opts.user.empty()) s["user"] = m_opts.user;
    if (!m_opts.pass.empty()) s["pass"] = m_opts.pass;
    if (m_opts.kind == "ftp") s["explicit_tls"] = "false";
  } else {
    s = {{"url", "http://" + host + ":" + port + "/"}};
    if (m_opts.kind == "webdav" && !m_opts.user.empty()) {
      s["user"] = m_opts.user;
      s["pass"] = m_opts.pass;
    }
  }
  return s;
}

}  // namespace vfs::test
