#include "testsupport/ftpd.h"

namespace vfs::test {

FtpPeer::FtpPeer(const std::string& dir, const std::string& user, const std::string& pass)
    : port_(freePort()), user_(user), pass_(pass) {
  // Debian's pyftpdlib lives with the system interpreter.
  proc_ = std::make_unique<PeerProcess>(
      std::vector<std::string>{"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p",
                               std::to_string(port_), "-d", dir, "-u", user, "-P", pass, "-w"},
      port_, logs_.path() + "/ftpd.log");
}

std::map<std::string, std::string> FtpPeer::settings() const {
  return {{"host", "127.0.0.1"}, {"port", std::to_string(port_)}, {"user", user_}, {"pass", pass_}};
}

}  // namespace vfs::test
