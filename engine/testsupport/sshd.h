// A real OpenSSH server on 127.0.0.1 for tests: its own sshd_config, host key, authorized key and
// known_hosts in a scratch folder, on a spare port, logging in a non-root test user (created when
// missing; sshd refuses to signal root sessions) whose HOME is a fresh folder of this instance.
// Needs root (to start sshd and create the user); skipReason() tells when it can't run.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

#include "testsupport/run.h"
#include "testsupport/unprivileged.h"

namespace vfs::test {

class Sshd {
 public:
  struct Options {
    std::string pathPrefix;  // folders put in front of the sessions' PATH (fake commands)
  };
  Sshd() : Sshd(Options{}) {}
  explicit Sshd(const Options& opts);
  ~Sshd();  // stops sshd by its pid
  Sshd(const Sshd&) = delete;
  Sshd& operator=(const Sshd&) = delete;

  // Empty when the server runs; else why it doesn't.
  const std::string& error() const { return m_error; }

  int port() const { return m_port; }
  static const char* user();
  const std::string& password() const { return m_password; }
  const std::string& home() const { return m_home; }  // the sessions' HOME, owned by user()
  const std::string& keyFile() const {
    return m_keyFile;
  }                                                       // unencrypted private key (for `ssh -i`)
  const std::string& keyPem() const { return m_keyPem; }  // a second key, encrypted with keyPass()
  static const char* keyPass();
  const std::string& knownHosts() const {
    return m_knownHosts;
  }  // a folder with a blank in its name holds it
  // The scratch folder: one the test user can reach, whatever TMPDIR is (SharedTempDir).
  const std::string& dir() const { return m_dirPath; }
  std::string log() const;  // sshd's own log so far

  // Runs a shell command line as the test user on this host (setup and checks of its files).
  int asUser(const std::string& command) const;

  // Why these tests can't run here (not root, no sshd), or empty.
  static std::string skipReason();

 private:
  std::unique_ptr<SharedTempDir> m_dir;
  std::string m_dirPath;
  std::string m_error;
  int m_port = 0;
  pid_t m_pid = 0;
  std::string m_password, m_home, m_keyFile, m_keyPem, m_knownHosts;
};

}  // namespace vfs::test
