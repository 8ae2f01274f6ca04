#include "testsupport/peers.h"

#include "testsupport/run.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vfs::test {

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// rclone binds the port itself: its 1.60 serve commands take only an address (of the serve
// commands, only `serve docker` takes a socket handed over by systemd's LISTEN_FDS).
int RclonePeer::unusedPort() { return freePort(); }

RclonePeer::RclonePeer(const Options& opts) : opts_(opts), port_(unusedPort()) {
  char tmpl[] = "/tmp/vantrelfs-peer-XXXXXX.log";
  int logFd = ::mkstemps(tmpl, 4);
  log_ = tmpl;
  std::vector<std::string> argv = {"rclone",   "serve",    opts.kind,
                                   opts.dir,   "--addr",   "127.0.0.1:" + std::to_string(port_),
                                   "--config", "/dev/null"};
  if (!opts.user.empty()) argv.insert(argv.end(), {"--user", opts.user, "--pass", opts.pass});
  argv.insert(argv.end(), opts.extra.begin(), opts.extra.end());
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);

  pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a crashed test
    if (::getppid() != parent) _exit(1);
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(logFd, 1);
    ::dup2(logFd, 2);
    ::execvp(args[0], args.data());
    _exit(127);
  }
  ::close(logFd);
  for (int i = 0; i < 300; i++) {  // up to 30 s: the first sftp start makes host keys
    if (listensOn(port_)) return;
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = 0;
      error_ = "rclone serve " + opts.kind + " exited before listening:\n" + readFile(log_);
      return;
    }
    ::usleep(100 * 1000);
  }
  error_ = "rclone serve " + opts.kind + " doesn't answer on port " + std::to_string(port_) +
           ":\n" + readFile(log_);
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
  ::unlink(log_.c_str());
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
