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

RclonePeer::RclonePeer(const Options& opts) : opts_(opts) {
  // rclone's serve commands take only an address. sftp and webdav are given port 0 and say the
  // port they bound; http says nothing, so it gets a port picked and freed just before.
  const bool tellsPort = opts.kind == "sftp" || opts.kind == "webdav";
  if (!tellsPort) port_ = freePort();
  std::string tmpl =
      (std::filesystem::temp_directory_path() / "vantrelfs-peer-XXXXXX.log").string();
  int logFd = ::mkstemps(tmpl.data(), 4);
  if (logFd < 0) {
    error_ = "no log file for rclone serve in " + std::filesystem::temp_directory_path().string();
    return;
  }
  log_ = tmpl;
  std::vector<std::string> argv = {"rclone",   "serve",    opts.kind,
                                   opts.dir,   "--addr",   "127.0.0.1:" + std::to_string(port_),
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
  pid_ = ::fork();
  if (pid_ == 0) {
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
      if ((port_ = boundPort(readFile(log_))) > 0) return;
    } else if (listensOn(port_)) {
      return;
    }
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = 0;
      error_ = "rclone serve " + opts.kind + " exited before listening:\n" + readFile(log_);
      return;
    }
    ::usleep(100 * 1000);
  }
  error_ = "rclone serve " + opts.kind + " doesn't listen" +
           (tellsPort ? std::string() : " on port " + std::to_string(port_)) + ":\n" +
           readFile(log_);
}

RclonePeer::~RclonePeer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    bool gone = false;
    for (int i = 0; i < 50 && !gone; i++) {
      gone = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
      if (!gone) ::usleep(100 * 1000);
    }
    if (!gone) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  if (!log_.empty()) ::unlink(log_.c_str());
}

std::map<std::string, std::string> RclonePeer::settings() const {
  std::string host = "127.0.0.1", port = std::to_string(port_);
  std::map<std::string, std::string> s;
  if (opts_.kind == "sftp" || opts_.kind == "ftp") {
    s = {{"host", host}, {"port", port}};
    if (!opts_.user.empty()) s["user"] = opts_.user;
    if (!opts_.pass.empty()) s["pass"] = opts_.pass;
    if (opts_.kind == "ftp") s["explicit_tls"] = "false";
  } else {
    s = {{"url", "http://" + host + ":" + port + "/"}};
    if (opts_.kind == "webdav" && !opts_.user.empty()) {
      s["user"] = opts_.user;
      s["pass"] = opts_.pass;
    }
  }
  return s;
}

}  // namespace vfs::test
