// An FTP server for tests (this rclone build can't serve FTP): pyftpdlib on a fresh port of
// 127.0.0.1 with one user who may write, stopped by pid when the object goes.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "testsupport/s3peers.h"

namespace vfs::test {

class FtpPeer {
 public:
  FtpPeer(const std::string& dir, const std::string& user, const std::string& pass);
  const std::string& error() const { return m_proc->error(); }
  // host, port, user and pass (clear) for the library's ftp backend.
  std::map<std::string, std::string> settings() const;

 private:
  TempDir m_logs;
  int m_port;
  std::string m_user, m_pass;
  std::unique_ptr<PeerProcess> m_proc;
};

}  // namespace vfs::test
