/*
 * Starts pyftpdlib through PeerProcess on a port picked at construction, then hands the same
 * address and login to the client side, so a test configures both ends from one object and can't
 * mismatch them.
 */
#include "testsupport/ftpd.h"

namespace vfs::test {

FtpPeer::FtpPeer(const std::string& dir, const std::string& user, const std::string& pass)
    : m_port(freePort()), m_user(user), m_pass(pass) {
  // Debian's pyftpdlib lives with the system interpreter.
  m_proc = std::make_unique<PeerProcess>(
      std::vector<std::string>{"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p",
                               std::to_string(m_port), "-d", dir, "-u", user, "-P", pass, "-w"},
      m_port, m_logs.path() + "/ftpd.log");
}

std::map<std::string, std::string> FtpPeer::settings() const {
  return {
      {"host", "127.0.0.1"}, {"port", std::to_string(m_port)}, {"user", m_user}, {"pass", m_pass}};
}

}  // namespace vfs::test
