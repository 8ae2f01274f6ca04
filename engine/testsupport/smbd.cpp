#include "testsupport/smbd.h"

#include <csignal>
#include <cstdlib>
#include <vector>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <random>
#include <unistd.h>

#include "base/strings.h"

namespace vfs::test {

namespace {

namespace fs = std::filesystem;

std::string q(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string randomPassword() {
  std::random_device rd;
  unsigned char bytes[12];
  for (auto& b : bytes) b = static_cast<unsigned char>(rd());
  return hexLower(bytes, sizeof bytes);
}

// Samba's helper for the share list, started by smbd on demand in a session of its own; it
// leaves its pid in the pid folder.
void stopRpcHelper(const std::string& pidFile) {
  std::ifstream in(pidFile);
  pid_t pid = 0;
  if (!(in >> pid) || pid <= 0) return;
  std::string cmd = slurp("/proc/" + std::to_string(pid) + "/cmdline");
  if (cmd.find("samba-dcerpcd") == std::string::npos) return;  // gone, its pid reused
  ::kill(pid, SIGTERM);
}

// Gives a folder and everything in it to a user, the folder itself readable by all.
void handOver(const std::string& dir, uid_t uid, gid_t gid) {
  std::error_code ec;
  fs::permissions(dir,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  ec);
  (void)!::chown(dir.c_str(), uid, gid);
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    (void)!::lchown(it->path().c_str(), uid, gid);
}

}  // namespace

std::string SmbPeer::skipReason() {
  if (::access("/usr/sbin/smbd", X_OK) != 0) return "samba isn't installed";
  if (::access("/usr/bin/pdbedit", X_OK) != 0) return "samba's pdbedit isn't installed";
  return "";
}

SmbPeer::SmbPeer() {
  if (m_error = skipReason(); !m_error.empty()) return;
  bool root = ::geteuid() == 0;
  const passwd* pw = root ? ::getpwnam("nobody") : ::getpwuid(::geteuid());
  if (!pw) {
    m_error = "no user to run smbd as";
    return;
  }
  m_user = pw->pw_name;
  m_uid = pw->pw_uid;
  m_gid = pw->pw_gid;
  m_pass = randomPassword();
  m_port = freePort();
  m_state = std::make_unique<SharedTempDir>(m_uid, m_gid);
  if (!m_state->error().empty()) {
    m_error = "no folder for the Samba peer: " + m_state->error();
    return;
  }
  const std::string s = m_state->path();
  m_dir = s + "/share";
  for (const char* sub : {"share", "private", "lock", "state", "cache", "pid", "ncalrpc", "log"})
    fs::create_directories(s + "/" + sub);
  const std::string conf = s + "/smb.conf";
  std::ofstream(conf)
      << "[global]\n"
      << "server role = standalone server\n"
      << "smb ports = " << m_port << "\n"
      << "interfaces = 127.0.0.1\nbind interfaces only = yes\n"
      << "disable netbios = yes\nserver min protocol = SMB2\nmap to guest = never\n"
      << "passdb backend = tdbsam:" << s << "/private/passdb.tdb\n"
      << "private dir = " << s << "/private\nlock directory = " << s << "/lock\n"
      << "state directory = " << s << "/state\ncache directory = " << s << "/cache\n"
      << "pid directory = " << s << "/pid\nncalrpc dir = " << s << "/ncalrpc\n"
      << "log file = " << s << "/log/%m.log\n"
      << "load printers = no\nprinting = bsd\nprintcap name = /dev/null\ndisable spoolss = yes\n"
      << "[" << share() << "]\n"
      << "path = " << m_dir
      << "\nread only = no\n"
      // Names as a POSIX folder holds them: a.txt and A.txt side by side, none mangled.
      << "case sensitive = yes\npreserve case = yes\nshort preserve case = yes\nmangled names = "
         "no\n"
      << "create mask = 0644\ndirectory mask = 0755\n";
  // Root runs the server's tools as the unprivileged user, and the server dies with the test.
  std::vector<std::string> as;
  if (root)
    as = {"setpriv", "--reuid=" + std::to_string(m_uid), "--regid=" + std::to_string(m_gid),
          "--clear-groups", "--pdeathsig=KILL"};
  std::string asText;
  for (const auto& a : as) asText += a + " ";
  if (root) handOver(s, m_uid, m_gid);
  adopt();
  std::string add = "printf '%s\\n%s\\n' " + q(m_pass) + " " + q(m_pass) + " | " + asText +
                    "pdbedit -s " + q(conf) + " -a -t -u " + q(m_user) + " >" +
                    q(s + "/pdbedit.log") + " 2>&1";
  if (std::system(add.c_str()) != 0) {
    m_error = "pdbedit failed: " + slurp(s + "/pdbedit.log");
    return;
  }
  // smbd ends by signalling its whole process group (kill(0, SIGTERM)), and unless it has one of
  // its own that is the group of the test that started it, which under `ctest -j` holds the
  // servers of other tests too (and their pdbedit runs): one peer stopping would stop them. In a
  // session of its own it only ends its own children.
  std::vector<std::string> argv = {"setsid"};
  argv.insert(argv.end(), as.begin(), as.end());
  for (std::string a :
       {"/usr/sbin/smbd", "--foreground", "--no-process-group", "--debug-stdout", "--debuglevel=1"})
    argv.push_back(a);
  argv.push_back("--configfile=" + conf);
  m_proc = std::make_unique<PeerProcess>(argv, m_port, s + "/smbd.log");
}

SmbPeer::~SmbPeer() {
  m_proc.reset();  // smbd, by its pid
  if (m_state) stopRpcHelper(m_state->path() + "/pid/samba-dcerpcd.pid");
}

void SmbPeer::adopt() const {
  if (::geteuid() == 0 && !m_dir.empty()) handOver(m_dir, m_uid, m_gid);
}

std::map<std::string, std::string> SmbPeer::settings() const {
  return {
      {"host", "127.0.0.1"}, {"port", std::to_string(m_port)}, {"user", m_user}, {"pass", m_pass}};
}

}  // namespace vfs::test
