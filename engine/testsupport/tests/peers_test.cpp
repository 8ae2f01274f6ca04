// The test peers themselves: rclone's sftp and WebDAV servers serve their folder on the port they
// chose and said, and the peers run as another user (Samba, OpenSSH) start with TMPDIR inside a
// folder only its owner may enter.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/rcloneconf.h"
#include "testsupport/run.h"
#include "testsupport/smbd.h"
#include "testsupport/sshd.h"

namespace vfs::test {
namespace {

void writeFile(const std::string& path, const std::string& body) {
  std::ofstream(path, std::ios::binary) << body;
}

// What `rclone lsf` lists in the folder of the remote [peer] of the given section.
std::string listed(const std::string& section, const std::string& folder = "") {
  TempDir conf;
  writeFile(conf.path() + "/rclone.conf", section);
  RunResult r =
      runProgram({"rclone", "lsf", "peer:" + folder, "--config", conf.path() + "/rclone.conf"});
  return r.status == 0 ? r.out : "lsf failed: " + r.err;
}

class ServePeers : public ::testing::TestWithParam<std::string> {};

TEST_P(ServePeers, EachServesItsFolderOnThePortItSaid) {
  TempDir a, b;
  writeFile(a.path() + "/a.txt", "a");
  writeFile(b.path() + "/b.txt", "b");
  RclonePeer first({GetParam(), a.path(), "alice", "pw"});
  RclonePeer second({GetParam(), b.path(), "alice", "pw"});
  ASSERT_EQ(first.error(), "");
  ASSERT_EQ(second.error(), "");
  EXPECT_GT(first.port(), 0);
  EXPECT_NE(first.port(), second.port());
  EXPECT_EQ(listed(rcloneSection("peer", first)), "a.txt\n");
  EXPECT_EQ(listed(rcloneSection("peer", second)), "b.txt\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ServePeers, ::testing::Values("sftp", "webdav"));

// TMPDIR is a fresh folder inside one only its owner may enter, as a developer's private one.
class PrivateTmpdir : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::chmod(m_parent.path().c_str(), 0700), 0);
    m_tmpdir = m_parent.path() + "/tmp";
    ASSERT_TRUE(std::filesystem::create_directory(m_tmpdir));
    ::chmod(m_tmpdir.c_str(), 0700);
    m_env = std::make_unique<ScopedEnv>("TMPDIR", m_tmpdir);
  }
  void TearDown() override { m_env.reset(); }

  TempDir m_parent;
  std::string m_tmpdir;
  std::unique_ptr<ScopedEnv> m_env;
};

TEST_F(PrivateTmpdir, SambaServesItsShare) {
  if (std::string why = SmbPeer::skipReason(); !why.empty()) GTEST_SKIP() << why;
  SmbPeer smb;
  ASSERT_EQ(smb.error(), "");
  writeFile(smb.dir() + "/shared.txt", "s");
  smb.adopt();
  EXPECT_EQ(listed(rcloneSection("peer", "smb", smb.settings()), SmbPeer::share()), "shared.txt\n");
}

TEST_F(PrivateTmpdir, SshSessionsReachTheirHome) {
  if (std::string why = Sshd::skipReason(); !why.empty()) GTEST_SKIP() << why;
  Sshd sshd;
  ASSERT_EQ(sshd.error(), "");
  EXPECT_EQ(sshd.asUser("echo hi > note.txt"), 0);
  // A login of the test user whose session works in its HOME (the host key isn't what's tested).
  RunResult r = runProgram(
      {"ssh", "-i", sshd.keyFile(), "-p", std::to_string(sshd.port()), "-o", "BatchMode=yes", "-o",
       "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
       std::string(Sshd::user()) + "@127.0.0.1", "cd \"$HOME\" && cat note.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "hi\n");
}

}  // namespace
}  // namespace vfs::test
