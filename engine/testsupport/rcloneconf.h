// An rclone.conf of a test's own naming its peers, and the environment of an engine reading it.
#pragma once

#include <map>
#include <string>

#include "rcfg/obscure.h"
#include "testsupport/peers.h"

namespace vfs::test {

// The rclone.conf section [name] of a backend type: its type, then more (whole lines), then the
// settings with the password obscured as rclone.conf keeps it.
inline std::string rcloneSection(const std::string& name, const std::string& type,
                                 const std::map<std::string, std::string>& settings,
                                 const std::string& more = "") {
  std::string rc = "[" + name + "]\ntype = " + type + "\n" + more;
  for (auto [k, v] : settings) {
    if (k == "pass") v = *rcfg::obscure(v);
    rc += k + " = " + v + "\n";
  }
  return rc;
}

// The same for peer, with the peer's own type and settings.
inline std::string rcloneSection(const std::string& name, const RclonePeer& peer,
                                 const std::string& more = "") {
  return rcloneSection(name, peer.options().kind, peer.settings(), more);
}

// An engine with root as its data folder (its cache inside), the keyring off, reading the
// rclone.conf at confFile.
inline std::map<std::string, std::string> engineEnv(const std::string& root,
                                                    const std::string& confFile) {
  return {{"VANTRELFS_ROOT", root},
          {"VANTRELFS_CACHE", root + "/cache"},
          {"VANTRELFS_NO_KEYCHAIN", "1"},
          {"VANTRELFS_RCLONE_CONFIG", confFile}};
}

}  // namespace vfs::test
