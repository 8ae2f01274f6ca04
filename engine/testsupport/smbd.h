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
  const std::string& error() const { return error_.empty() && proc_ ? proc_->error() : error_; }
  int port() const { return port_; }
  // The shared folder.
  const std::string& dir() const { return dir_; }
  static const char* share() { return "share"; }
  const std::string& user() const { return user_; }
  // host, port, user and pass (clear) for the library's smb backend.
  std::map<std::string, std::string> settings() const;
  // Hands everything under the shared folder to the server's user, so that files the test
  // wrote there itself can be renamed and deleted through the share.
  void adopt() const;

  // Why no server can start here (samba isn't installed), or empty.
  static std::string skipReason();

 private:
  std::unique_ptr<SharedTempDir> state_;
  std::string dir_;
  int port_ = 0;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::string user_, pass_, error_;
  std::unique_ptr<PeerProcess> proc_;
};

}  // namespace vfs::test
