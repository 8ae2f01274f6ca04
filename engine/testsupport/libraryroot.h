// A data root of its own for tests that drive the storage library child, with a place for an
// rclone.conf in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "base/context.h"
#include "base/json.h"
#include "library/rclone.h"
#include "testsupport/run.h"

namespace vfs::test {

// Calls the library child; a failure fails the test (naming the method) and answers null.
inline Json libraryCall(const std::string& method, const Json& params) {
  auto r = library::Rclone::shared().call(Context::background(), method, params);
  EXPECT_TRUE(r.ok()) << method << ": " << (r.ok() ? "" : r.error().message);
  return r.ok() ? *r : Json();
}

// The data root is a fresh temporary folder and the keyring is switched off; conf is the path of
// an rclone.conf in the root, for the test to write and install.
class LibraryRootTest : public ::testing::Test {
 protected:
  TempDir root;
  ScopedEnv rootEnv{"VANTRELFS_ROOT", root.path()};
  ScopedEnv noKeyring{"VANTRELFS_NO_KEYCHAIN", "1"};
  std::string conf = root.path() + "/rclone.conf";

  // Writes text to rel below the root (making its folders) and returns the file's path.
  std::string writeFile(const std::string& rel, const std::string& text) {
    std::string p = root.path() + "/" + rel;
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream(p) << text;
    return p;
  }
};

}  // namespace vfs::test
