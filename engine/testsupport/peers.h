// File-server peers for tests: `rclone serve sftp|webdav|http DIR` on 127.0.0.1, started by the
// constructor and stopped by its pid in the destructor. sftp and webdav bind a port the kernel
// picks and say which in their log, so no other test's server can take it first; http says
// nothing and gets a port picked for it (freePort).
//
//   RclonePeer sftp({"sftp", dir.path(), "alice", "pw"});
//   ASSERT_EQ(sftp.error(), "");
//   auto values = sftp.settings();   // {"host": "127.0.0.1", "port": "…", "user": …, "pass": …}
#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vfs::test {

class RclonePeer {
 public:
  struct Options {
    std::string kind = "sftp";  // sftp, webdav or http
    std::string dir;            // the folder it serves
    std::string user;           // with pass: required credentials; empty: none
    std::string pass;
    std::vector<std::string> extra;  // more arguments ("--bwlimit", "8M")
  };
  explicit RclonePeer(const Options& opts);
  ~RclonePeer();
  RclonePeer(const RclonePeer&) = delete;
  RclonePeer& operator=(const RclonePeer&) = delete;

  // Empty when the peer answers on its port; else why it doesn't.
  const std::string& error() const { return m_error; }
  int port() const { return m_port; }
  pid_t pid() const { return m_pid; }
  const Options& options() const { return m_opts; }
  // The connection values of the library's backend of that kind, as a connection form takes them
  // (pass in clear; rclone.conf keeps it obscured): sftp and ftp host, port, user, pass (ftp
  // without TLS); webdav and http url (webdav with user and pass).
  std::map<std::string, std::string> settings() const;

 private:
  Options m_opts;
  int m_port = 0;
  pid_t m_pid = 0;
  std::string m_log;
  std::string m_error;
};

}  // namespace vfs::test
