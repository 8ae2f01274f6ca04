/*
 * Sets up and runs a private sshd for one test. The constructor makes sure the shared test user
 * exists, fills a scratch folder with keys, a known_hosts file and a configuration, then starts
 * sshd on a spare port and waits until it listens. Each step that fails leaves its reason in
 * m_error and ends the construction, and m_pid is set only once the server listens, so the
 * destructor stops nothing else. The user and its password outlive the object and are shared
 * between processes, under a file lock; the keys, home and log belong to the instance.
 */
#include "testsupport/sshd.h"

#include "testsupport/run.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vfs::test {

namespace {

namespace fs = std::filesystem;

const char* const kUser = "vantrelfs-test";
const char* const kKeyPass = "key pass phrase";

// Quotes a string as one shell word: a single quote closes the quoting, is added escaped, and
// opens it again, so it's becomes 'it'\''s'.
std::string q(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The command's exit status, or -1 when the shell didn't exit normally, so comparing with 0 covers
// both kinds of failure.
int sh(const std::string& command) {
  int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A file that can't be opened reads as empty; ensureUser() relies on this to notice that no
// password is stored yet.
std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream b;
  b << f.rdbuf();
  return b.str();
}

const char* const kStateDir = "/var/lib/vantrelfs-test";  // root only: the lock and the password

std::string randomHex(size_t bytes) {
  std::ifstream r("/dev/urandom", std::ios::binary);
  std::string out;
  static const char* hex = "0123456789abcdef";
  // Each byte gives two digits, high half first: 0xa7 becomes "a7", and 16 bytes make 32
  // characters.
  for (size_t i = 0; i < bytes; i++) {
    unsigned char c = static_cast<unsigned char>(r.get());
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

// The test user exists and has a password of its own, made at random on this machine and known
// only to root; serialised between test processes, which all share it.
std::string ensureUser(std::string& password) {
  ::mkdir(kStateDir, 0700);
  ::chmod(kStateDir, 0700);
  std::string base = kStateDir;
  int lock = ::open((base + "/lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) return "can't lock the test user setup";
  std::string why;
  // Read under the lock, so a password that another process has just made is seen here rather than
  // replaced.
  password = readFile(base + "/password");
  bool fresh = !::getpwnam(kUser);
  if (fresh && sh(std::string("useradd -m -s /bin/sh ") + kUser + " >/dev/null 2>&1") != 0)
    why = "useradd failed";
  // An existing password is kept, since servers of other test processes may be logging in with it
  // right now.
  if (why.empty() && (fresh || password.empty())) {
    password = randomHex(16);
    std::ofstream(base + "/password") << password;
    ::chmod((base + "/password").c_str(), 0600);
    if (sh("echo " + q(std::string(kUser) + ":" + password) + " | chpasswd") != 0)
      why = "chpasswd failed";
  }
  ::flock(lock, LOCK_UN);
  ::close(lock);
  return why;
}

}  // namespace

const char* Sshd::user() { return kUser; }
const char* Sshd::keyPass() { return kKeyPass; }

std::string Sshd::skipReason() {
  if (::geteuid() != 0) return "the SSH tests need root (to run sshd and create their test user)";
  if (::access("/usr/sbin/sshd", X_OK) != 0) return "openssh-server isn't installed";
  if (::access("/usr/bin/ssh-keygen", X_OK) != 0) return "openssh-client isn't installed";
  return "";
}

Sshd::Sshd(const Options& opts) {
  if (m_error = skipReason(); !m_error.empty()) return;
  if (m_error = ensureUser(m_password); !m_error.empty()) return;
  passwd* pw = ::getpwnam(kUser);
  if (!pw) {
    m_error = "no test user";
    return;
  }
  uid_t uid = pw->pw_uid;
  gid_t gid = pw->pw_gid;
  // The user's sessions live in HOME below this folder.
  m_dir = std::make_unique<SharedTempDir>(uid, gid);
  if (!m_dir->error().empty()) {
    m_error = "no folder for sshd: " + m_dir->error();
    return;
  }
  m_dirPath = m_dir->path();
  const std::string d = m_dirPath;
  fs::permissions(d, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec);
  m_home = d + "/home";
  fs::create_directories(m_home);
  // The folder was created by root; the sessions, which run as the test user, couldn't write to
  // their HOME otherwise.
  if (::chown(m_home.c_str(), uid, gid) != 0) {
    m_error = "chown home";
    return;
  }
  m_keyFile = d + "/id_plain";
  std::string encKey = d + "/id_locked";
  if (sh("ssh-keygen -q -t ed25519 -N '' -f " + q(d + "/host_key") +
         " && ssh-keygen -q -t ed25519 -N '' -f " + q(m_keyFile) +
         " && ssh-keygen -q -t ed25519 -N " + q(kKeyPass) + " -f " + q(encKey)) != 0) {
    m_error = "ssh-keygen failed";
    return;
  }
  // The locked key is handed out as its text, the plain one as a path.
  m_keyPem = readFile(encKey);
  std::ofstream(d + "/authorized_keys")
      << readFile(m_keyFile + ".pub") << readFile(encKey + ".pub");
  // sshd's privilege separation folder on Debian; sshd refuses to start when it is missing.
  fs::create_directories("/run/sshd");

  std::string hostPub = readFile(d + "/host_key.pub");
  // Keeps the text before the second blank, the key type and the key: "ssh-ed25519 KEY comment"
  // becomes "ssh-ed25519 KEY".
  std::string keyWords = hostPub.substr(0, hostPub.find(' ', hostPub.find(' ') + 1));
  fs::create_directories(d + "/known hosts");
  m_knownHosts = d + "/known hosts/known_hosts";

  // Up to five ports are tried; the loop ends as soon as m_pid is set.
  for (int attempt = 0; attempt < 5 && m_pid == 0; attempt++) {
    m_port = freePort();
    std::ofstream(m_knownHosts) << "[127.0.0.1]:" << m_port << " " << keyWords << "\n";
    std::ofstream cfg(d + "/sshd_config");
    cfg << "Port " << m_port << "\nListenAddress 127.0.0.1\nHostKey " << d << "/host_key\n"
        << "PidFile none\nUsePAM no\nStrictModes no\nAuthorizedKeysFile " << d
        << "/authorized_keys\n"
        << "PasswordAuthentication yes\nKbdInteractiveAuthentication yes\nPubkeyAuthentication "
           "yes\n"
        << "PermitRootLogin no\nAllowUsers " << kUser << "\nMaxStartups 50\nLogLevel VERBOSE\n"
        << "SetEnv HOME=" << m_home;
    // PATH continues the SetEnv line begun with HOME, which is why that line gets its end only
    // afterwards.
    if (!opts.pathPrefix.empty())
      cfg << " PATH=" << opts.pathPrefix << ":/usr/local/bin:/usr/bin:/bin";
    cfg << "\n";
    // Closing writes out the buffered text, so sshd finds the whole configuration when it starts.
    cfg.close();
    std::string logPath = d + "/sshd.log";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Must follow the opening of 1: -e sends sshd's log to standard error, which this joins to the
    // log file. Appending keeps the output of earlier attempts for the error message.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::string cfgPath = d + "/sshd_config";
    // With -D sshd stays in the foreground, so the pid from the spawn is the server's own and can
    // be waited for and signalled.
    std::vector<std::string> args = {"/usr/sbin/sshd", "-D", "-e", "-f", cfgPath};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
      m_error = "can't start sshd";
      return;
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      int st = 0;
      // Looked at before the port, since what listens there may be another server that took it
      // first. Clearing pid also skips the kill below, where pid 0 would mean the test's own
      // process group.
      if (::waitpid(pid, &st, WNOHANG) == pid) {
        pid = 0;  // exited: most likely the port was taken meanwhile; try another
        break;
      }
      if (listensOn(m_port)) {
        m_pid = pid;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still running after 10 seconds without listening: ended and reaped before the next attempt
    // starts another.
    if (pid != 0 && m_pid == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  if (m_pid == 0) m_error = "sshd didn't start: " + log();
}

Sshd::~Sshd() {
  // Waiting after the signal means sshd has ended before the members, the scratch folder among
  // them, are destroyed.
  if (m_pid > 0) {
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
  }
}

std::string Sshd::log() const { return m_dirPath.empty() ? "" : readFile(m_dirPath + "/sshd.log"); }

int Sshd::asUser(const std::string& command) const {
  // The command passes through two shells, this one and the one su starts, so the home path is
  // quoted for the inner shell and the whole line again for the outer. HOME is set by hand because
  // su would use the account's own home, not this instance's.
  return sh("su -s /bin/sh " + std::string(kUser) + " -c " +
            q("HOME=" + q(m_home) + "; cd \"$HOME\" && " + command));
}

}  // namespace vfs::test
