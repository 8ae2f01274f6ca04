// A data folder of its own for each test of the store, and environment overrides that can set an
// empty value as well as unset a variable.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

namespace vfs::test {

// Sets (or, with nullopt, unsets) an environment variable for the life of the object. Unlike
// ScopedEnv an empty string is set as given.
class EnvOverride {
 public:
  EnvOverride(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvOverride() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Each test gets a fresh temporary folder (base_) and uses base_ + sub as its data folder (dir_),
// through VANTRELFS_ROOT, with the keyring switched off. The data folder itself is not created:
// with a sub folder the store meets it as on a first run.
class DataFolderTest : public ::testing::Test {
 protected:
  explicit DataFolderTest(std::string sub = "") : sub_(std::move(sub)) {}

  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vfs-store-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    ASSERT_NE(::mkdtemp(buf.data()), nullptr);
    base_ = buf.data();
    dir_ = base_ + sub_;
    root_.emplace("VANTRELFS_ROOT", dir_);
    noKeychain_.emplace("VANTRELFS_NO_KEYCHAIN", "1");
  }
  void TearDown() override {
    noKeychain_.reset();
    root_.reset();
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }

  std::string base_;
  std::string dir_;
  std::optional<EnvOverride> root_;
  std::optional<EnvOverride> noKeychain_;

 private:
  std::string sub_;
};

}  // namespace vfs::test
