// `vantrelfs call <method> -` reads the params from standard input, so secrets needn't stand
// on the command line where every local user's process list shows them.
#include <gtest/gtest.h>

#include "base/json.h"
#include "testsupport/peers.h"
#include "testsupport/run.h"

namespace vfs::cli {
namespace {

TEST(CallParams, ReadFromStandardInputWithADash) {
  test::TempDir served, root;
  test::RclonePeer peer({"webdav", served.path(), "alice", "s3cret", {}});
  ASSERT_EQ(peer.error(), "");
  std::map<std::string, std::string> env = {
      {"VANTRELFS_ROOT", root.path()},
      {"VANTRELFS_NO_KEYCHAIN", "1"},
      {"VANTRELFS_CACHE", root.path() + "/cache"},
      {"VANTRELFS_RCLONE_CONFIG", root.path() + "/none.conf"}};
  auto form = [&](const std::string& pass) {
    return Json{{"preset", "webdav"},
                {"values",
                 {{"url", "http://127.0.0.1:" + std::to_string(peer.port()) + "/"},
                  {"user", "alice"},
                  {"pass", pass}}}}
        .dump();
  };
  struct {
    std::string input;
    int status;
    std::string out, err;  // what the output holds
  } cases[] = {
      {form("s3cret"), 0, "\"ok\": true", ""},
      {form("wrong"), 1, "", "error: "},
      {"{\"preset\":", 1, "", "error: bad params: "},
  };
  for (const auto& c : cases) {
    auto r = test::runEngine({"call", "connections.test", "-"}, c.input, env);
    EXPECT_EQ(r.status, c.status) << c.input << "\n" << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace vfs::cli
