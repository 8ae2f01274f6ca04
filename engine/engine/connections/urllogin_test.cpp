// A password written into a WebDAV address is kept with the other secrets: the saved address,
// the data folder and the replies never hold it, and the connection still logs in with it.
#include "engine/connections/urllogin.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testsupport/peers.h"
#include "testsupport/run.h"
#include "testsupport/serve.h"

namespace vfs::engine {
namespace {

TEST(UrlLogin, SplitsTheLoginOffTheAddress) {
  struct {
    std::string in;
    std::optional<UrlLogin> want;
  } cases[] = {
      {"https://u:p@h/x", UrlLogin{"https://h/x", "u", "p"}},
      {"https://u%40m:p%3Aq%2F@h:8080/x?y@z", UrlLogin{"https://h:8080/x?y@z", "u@m", "p:q/"}},
      {"https://a:b@c:d@h/", UrlLogin{"https://h/", "a", "b@c:d"}},
      {"https://u@h/", UrlLogin{"https://h/", "u", ""}},
      {"https://h/a@b", std::nullopt},
      {"https://h\\@evil/", std::nullopt},
      {"https://h?x=@y", std::nullopt},
      {"h:p@host", std::nullopt},
      {"https://@h/", UrlLogin{"https://h/", "", ""}},
  };
  for (const auto& c : cases) {
    auto got = urlLogin(c.in);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.in;
    if (!got) continue;
    EXPECT_EQ(got->url, c.want->url) << c.in;
    EXPECT_EQ(got->user, c.want->user) << c.in;
    EXPECT_EQ(got->pass, c.want->pass) << c.in;
  }
}

TEST(UrlLogin, APasswordMovesToTheSecretsUnlessAnotherOneIsGiven) {
  using Map = std::map<std::string, std::string>;
  struct {
    Map options, secrets;
    std::optional<std::string> stored;
    std::string error;
    Map wantOptions, wantSecrets;
  } cases[] = {
      {{{"url", "https://u:p@h/"}},
       {},
       {},
       "",
       {{"url", "https://h/"}, {"user", "u"}},
       {{"pass", "p"}}},
      {{{"url", "https://u:p@h/"}, {"user", "u"}},
       {{"pass", "p"}},
       {},
       "",
       {{"url", "https://h/"}, {"user", "u"}},
       {{"pass", "p"}}},
      {{{"url", "https://u@h/"}}, {}, {}, "", {{"url", "https://u@h/"}}, {}},
      {{{"url", "https://u:p@h/"}, {"user", "v"}},
       {},
       {},
       "the URL names the user u and the User field v; keep one of them",
       {},
       {}},
      {{{"url", "https://u:p@h/"}},
       {{"pass", "q"}},
       {},
       "the URL holds a password and the Password field another one; keep one of them",
       {},
       {}},
      {{{"url", "https://u:p@h/"}},
       {},
       std::string("q"),
       "the URL holds a password and the Password field another one; keep one of them",
       {},
       {}},
      {{{"url", "https://u:p@h/"}},
       {{"pass", ""}},
       std::string("q"),
       "",
       {{"url", "https://h/"}, {"user", "u"}},
       {{"pass", "p"}}},
  };
  for (auto& c : cases) {
    Status st = moveUrlPassword(c.options, c.secrets, c.stored);
    if (!c.error.empty()) {
      EXPECT_FALSE(st.ok()) << c.options["url"];
      if (!st.ok()) {
        EXPECT_EQ(st.error().message, c.error);
      }
      continue;
    }
    ASSERT_TRUE(st.ok()) << st.error().message;
    EXPECT_EQ(c.options, c.wantOptions);
    EXPECT_EQ(c.secrets, c.wantSecrets);
  }
}

// Against a WebDAV peer that requires a login: the connection is saved from an address holding
// it, lists the peer's files, and no reply nor file of the data folder holds the password.
TEST(UrlLogin, SavedWebDavConnectionKeepsThePasswordOutOfTheAddress) {
  test::TempDir served, root;
  std::ofstream(served.path() + "/hello.txt") << "hi";
  const std::string pass = "pa:ss@w0rd";
  test::RclonePeer peer({"webdav", served.path(), "alice", pass, {}});
  ASSERT_EQ(peer.error(), "");
  std::string url = "http://alice:pa%3Ass%40w0rd@127.0.0.1:" + std::to_string(peer.port()) + "/";
  test::ServeSession s({{"VANTRELFS_ROOT", root.path()},
                        {"VANTRELFS_CACHE", root.path() + "/cache"},
                        {"VANTRELFS_NO_KEYCHAIN", "1"},
                        {"VANTRELFS_RCLONE_CONFIG", root.path() + "/none.conf"}});
  auto saved = s.request(1, "connections.save",
                         {{"name", "dav"}, {"preset", "webdav"}, {"values", {{"url", url}}}});
  ASSERT_TRUE(saved.contains("result")) << saved.dump();
  const auto& c = saved["result"];
  EXPECT_EQ(c["options"]["url"], "http://127.0.0.1:" + std::to_string(peer.port()) + "/");
  EXPECT_EQ(c["options"]["user"], "alice");
  EXPECT_EQ(c["secrets"], nlohmann::ordered_json::array({"pass"}));
  auto listed = s.request(2, "list", {{"connection", c["id"]}, {"path", ""}});
  ASSERT_TRUE(listed.contains("result")) << listed.dump();
  EXPECT_NE(listed.dump().find("hello.txt"), std::string::npos) << listed.dump();
  auto all = s.request(3, "connections.list", nlohmann::ordered_json::object());
  ASSERT_TRUE(all.contains("result")) << all.dump();
  for (const auto& text :
       {saved.dump(), all.dump(), test::slurp(root.path() + "/connections.json")}) {
    EXPECT_EQ(text.find("w0rd"), std::string::npos) << text;
    EXPECT_EQ(text.find("pa%3Ass"), std::string::npos) << text;
  }
  EXPECT_EQ(s.finish(), 0);
}

}  // namespace
}  // namespace vfs::engine
