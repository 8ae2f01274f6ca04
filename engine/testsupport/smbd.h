// A real Samba server for tests: Debian's smbd on a spare port of 127.0.0.1, run without
// privileges (as "nobody" when the tests run as root, else as the tests' own user) with its
// configuration, password database and state in a scratch folder, sharing a folder of its own
// (dir()) as the share "share" to one user. Started by the constructor, stopped by pid when the
// object goes. The scratch folder is one that user can reach (SharedTempDir): pdbedit and smbd,
// run as that user, read the configuration there and serve the shared folder from there.
//
//   SmbPeer smb;
//   ASSERT_EQ(smb.error(), "");
//   writeFile(smb.dir() + "/a.txt", "…");
//   smb.adopt();
//   auto values = smb.settings();   // host, port, user, pass (clear) of the library's smb backend
#pragma once

#include <map>
#include <memory>
#include <string>
#include <sys/types.h>

#include "testsupport/s3peers.h"
#include "testsupport/run.h"
#include "testsupport/unprivileged.h"

namespace vfs::test {

class SmbPeer {
 public:
  SmbPeer();
  ~SmbPeer();
  SmbPeer(const SmbPeer&) = delete;
  SmbPeer& operator=(const SmbPeer&) = delete;

  // Empty when the server answers on its port; else why it doesn't.
  const std::string& error() const { return m_error.empty() && m_proc ? m_proc->error() : m_error; }
  int port() const { return m_port; }
  // The shared folder.
  const std::string& dir() const { return m_dir; }
  static const char* share() { return "share"; }
  const std::string& user() const { return m_user; }
  // host, port, user and pass (clear) for the library's smb backend.
  std::map<std::string, std::string> settings() const;
  // Hands everything under the shared folder to the server's user, so that files the test
  // wrote there itself can be renamed and deleted through the share.
  void adopt() const;

  // Why no server can start here (samba isn't installed), or empty.
  static std::string skipReason();

 private:
  std::unique_ptr<SharedTempDir> m_state;
  std::string m_dir;
  int m_port = 0;
  uid_t m_uid = 0;
  gid_t m_gid = 0;
  std::string m_user, m_pass, m_error;
  std::unique_ptr<PeerProcess> m_proc;
};

}  // namespace vfs::test
