// Runs the engine binary as an unprivileged user, so that folder permissions apply to it even
// when the tests run as root (root reads every folder).
#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

#include "testsupport/run.h"

namespace vfs::test {

// The user the engine runs as: "nobody" (65534) when the tests run as root, else the tests' own.
constexpr unsigned kUnprivilegedId = 65534;

// Like runEngine, run as that user: environment entries are added (an empty value removes the
// variable), input is fed on stdin. Folders the engine must write (its data root) must be
// writable by that user: see makeShared.
RunResult runEngineUnprivileged(const std::vector<std::string>& args, const std::string& input,
                                const std::map<std::string, std::string>& env);

// Lets the unprivileged user read, write and enter path (a folder made by the tests).
void makeShared(const std::string& path);

// Whether the user (uid, gid, no other groups) can enter path: every folder on the way must let
// it search. Without root only the tests' own user can be asked about.
bool canEnter(const std::string& path, uid_t uid, gid_t gid);

// A fresh folder (mode 0755) that a user other than the tests' can reach, removed when the object
// goes: under TMPDIR when that user can enter it, else under /tmp. A TMPDIR inside a folder only
// its owner may enter (mode 0700) keeps every other user out of all below it, so a server or an
// engine run as that user couldn't read its configuration or the files it serves there.
class SharedTempDir {
 public:
  explicit SharedTempDir(uid_t uid = kUnprivilegedId, gid_t gid = kUnprivilegedId);
  ~SharedTempDir();
  SharedTempDir(const SharedTempDir&) = delete;
  SharedTempDir& operator=(const SharedTempDir&) = delete;

  // Empty when no folder could be made there (error() says why).
  const std::string& path() const { return m_path; }
  const std::string& error() const { return m_error; }

 private:
  std::string m_path;
  std::string m_error;
};

}  // namespace vfs::test
