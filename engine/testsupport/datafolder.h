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
  EnvOverride(const char* name, std::optional<std::string> value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvOverride() {
    if (m_old) {
      ::setenv(m_name.c_str(), m_old->c_str(), 1);
    } else {
      ::unsetenv(m_name.c_str());
    }
  }
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

// Each test gets a fresh temporary folder (m_base) and uses m_base + sub as its data folder
// (m_dir), through VANTRELFS_ROOT, with the keyring switched off. The data folder itself is not
// created: with a sub folder the store meets it as on a first run.
class DataFolderTest : public ::testing::Test {
 protected:
  explicit DataFolderTest(std::string sub = "") : m_sub(std::move(sub)) {}

  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vfs-store-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    ASSERT_NE(::mkdtemp(buf.data()), nullptr);
    m_base = buf.data();
    m_dir = m_base + m_sub;
    m_root.emplace("VANTRELFS_ROOT", m_dir);
    m_noKeychain.emplace("VANTRELFS_NO_KEYCHAIN", "1");
  }
  void TearDown() override {
    m_noKeychain.reset();
    m_root.reset();
    std::error_code ec;
    std::filesystem::remove_all(m_base, ec);
  }

  std::string m_base;
  std::string m_dir;
  std::optional<EnvOverride> m_root;
  std::optional<EnvOverride> m_noKeychain;

 private:
  std::string m_sub;
};

}  // namespace vfs::test
