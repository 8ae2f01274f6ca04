// A folder the engine may not read fails with the library's reason through `ls`, "list" and
// "size" instead of answering an empty folder. The engine runs as an ordinary user, so the
// folder's permissions apply even when the tests run as root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "base/json.h"
#include "testsupport/unprivileged.h"

namespace vfs::engine {
namespace {

namespace fs = std::filesystem;

class Unreadable : public ::testing::Test {
 protected:
  void SetUp() override {
    test::makeShared(m_root.path());
    test::makeShared(m_tree.path());
    fs::create_directories(m_tree.path() + "/locked/inner");
    fs::create_directories(m_tree.path() + "/open");
    std::ofstream(m_tree.path() + "/locked/secret.txt") << "hidden";
    std::ofstream(m_tree.path() + "/open/seen.txt") << "seen";
    ::chmod((m_tree.path() + "/locked").c_str(), 0700);  // the tests' user only
    ::chmod((m_tree.path() + "/open").c_str(), 0755);
    if (::geteuid() != 0) ::chmod((m_tree.path() + "/locked").c_str(), 0);
  }
  void TearDown() override { ::chmod((m_tree.path() + "/locked").c_str(), 0700); }

  test::RunResult run(const std::vector<std::string>& args, const std::string& input = "") {
    return test::runEngineUnprivileged(args, input,
                                       {{"VANTRELFS_ROOT", m_root.path()},
                                        {"VANTRELFS_CACHE", m_root.path() + "/cache"},
                                        {"HOME", m_root.path()},
                                        {"VANTRELFS_NO_KEYCHAIN", "1"}});
  }

  test::SharedTempDir m_root, m_tree;  // the unprivileged user reaches them whatever TMPDIR is
};

TEST_F(Unreadable, LsFailsWithTheReasonAndReadableFoldersStillList) {
  auto locked = run({"ls", "--json", m_tree.path() + "/locked"});
  EXPECT_NE(locked.status, 0) << locked.out;
  EXPECT_NE(locked.err.find("permission denied"), std::string::npos) << locked.err;
  EXPECT_EQ(locked.out.find("secret.txt"), std::string::npos);

  auto open = run({"ls", "--json", m_tree.path() + "/open"});
  ASSERT_EQ(open.status, 0) << open.err;
  auto listing = Json::parse(open.out);
  ASSERT_EQ(listing["entries"].size(), 1u);
  EXPECT_EQ(listing["entries"][0]["name"], "seen.txt");
}

TEST_F(Unreadable, ListAndSizeThroughServeFailWithTheReason) {
  // The folder itself, a folder whose subfolder can't be read, and the subfolder by a path that
  // goes through it: each fails, none answers an empty or partial result.
  struct Case {
    const char* method;
    std::string path;
    const char* reason;
  };
  std::vector<Case> cases = {{"list", m_tree.path() + "/locked", "permission denied"},
                             {"size", m_tree.path() + "/locked", "permission denied"},
                             {"size", m_tree.path(), "permission denied"},
                             {"list", m_tree.path() + "/locked/inner", "permission denied"}};
  std::string input;
  for (size_t i = 0; i < cases.size(); i++)
    input += Json{{"id", i + 1},
                  {"method", cases[i].method},
                  {"params", {{"connection", "local"}, {"path", cases[i].path}}}}
                 .dump() +
             "\n";
  auto served = run({"serve"}, input);
  std::map<int64_t, Json> replies;
  std::istringstream lines(served.out);
  for (std::string line; std::getline(lines, line);) {
    auto j = Json::parse(line, nullptr, false);
    if (j.is_object() && j.contains("id")) replies[j["id"].get<int64_t>()] = j;
  }
  for (size_t i = 0; i < cases.size(); i++) {
    SCOPED_TRACE(std::string(cases[i].method) + " " + cases[i].path);
    const Json& reply = replies[static_cast<int64_t>(i + 1)];
    ASSERT_TRUE(reply.contains("error")) << reply.dump() << "\n" << served.err;
    EXPECT_NE(reply["error"]["message"].get<std::string>().find(cases[i].reason), std::string::npos)
        << reply.dump();
  }
}

}  // namespace
}  // namespace vfs::engine
