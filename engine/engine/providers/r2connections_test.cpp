// R2 connections with a Cloudflare API token, against the fake Cloudflare API: keys derived on
// save, the token and its secret kept out of files, logs and errors, and the bucket list of a
// root that the S3 keys may not list.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/strings.h"
#include "engine/connections/registry.h"
#include "s3admin/sigv4.h"
#include "store/connections.h"
#include "store/secrets.h"
#include "testsupport/cloudflarefake.h"
#include "testsupport/s3peers.h"
#include "testsupport/run.h"
#include "testsupport/serve.h"

namespace vfs::engine {
namespace {

using test::FakeCloudflare;
using test::ScopedEnv;
using test::TempDir;

// Distinctive on purpose: a hit for it in a file or in output can only come from these tests.
const std::string kToken = "cf-connection-token-7f3a9c";

using test::slurp;

// Every file below root whose bytes contain needle.
std::vector<std::string> filesHolding(const std::string& root, const std::string& needle) {
  // Compares raw bytes, so binary files are covered as well, but only the exact text is found, not
  // an encoded form of it.
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file() && slurp(e.path()).find(needle) != std::string::npos)
      found.push_back(e.path());
  return found;
}

TEST(R2Connection, ATokenWithoutKeysSavesKeysDerivedFromIt) {
  FakeCloudflare api;
  // Registered as an account token, so the fake's user address doesn't accept it and the engine
  // has to go on to the account address.
  api.addToken(kToken, {{"id", "tok-id-1"}, {"status", "active"}}, "account");
  TempDir root;
  ScopedEnv rootEnv{"VANTRELFS_ROOT", root.path()};
  ScopedEnv noKeyring{"VANTRELFS_NO_KEYCHAIN", "1"};
  ScopedEnv base{"VANTRELFS_CLOUDFLARE_API", api.base()};

  SaveRequest req;
  req.name = "R2";
  req.preset = "r2";
  // The trailing newline imitates a pasted token. It has to be trimmed before hashing, or the
  // secret compared below would differ.
  req.values = {{"endpoint", api.r2Endpoint()}, {"cloudflare_api_token", kToken + "\n"}};
  auto saved = saveConnection(req);
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  EXPECT_EQ(saved->options.at("access_key_id"), "tok-id-1");
  EXPECT_EQ(*store::secret(saved->id, "secret_access_key"), s3admin::sha256Hex(kToken));
  // Trimmed here because the token may be stored as it was entered; only the derived secret
  // depends on the trimmed form.
  EXPECT_EQ(trim(*store::secret(saved->id, "cloudflare_api_token")), kToken);
  // The exact log fixes the order, user address before account address, and shows that saving
  // sends no further requests.
  EXPECT_EQ(api.log(),
            (std::vector<std::string>{"GET /user/tokens/verify",
                                      "GET /accounts/" + api.account() + "/tokens/verify"}));
  // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
  // paths that hold the token.
  EXPECT_EQ(filesHolding(root.path(), kToken), std::vector<std::string>{});
  EXPECT_EQ(filesHolding(root.path(), s3admin::sha256Hex(kToken)), std::vector<std::string>{});

  // A token Cloudflare refuses saves nothing, and the failure doesn't quote it.
  req.name = "Refused";
  // The request still has no id, so this is an attempt at a second connection and not an edit of
  // the first.
  req.values["cloudflare_api_token"] = "not-a-known-token";
  auto refused = saveConnection(req);
  ASSERT_FALSE(refused.ok());
  // Matching the whole message also proves that the refused token isn't part of it.
  EXPECT_EQ(refused.error().message, "verify API token: cloudflare: Invalid request headers");
  // Only the first connection is there: the token is verified before anything is stored.
  EXPECT_EQ(store::connections()->size(), 1u);
}

// The real keyring (ctest's "keyring" entry): the token and the secret derived from it are
// keyring items of the connection, and nothing else holds them.
TEST(KeyringR2, TokenAndDerivedSecretAreKeyringItems) {
  const char* on = std::getenv("VANTRELFS_TEST_KEYRING");
  // Only the exact value "1" turns this on, so an ordinary test run doesn't touch the user's
  // keyring.
  if (!on || std::string(on) != "1")
    GTEST_SKIP() << "set VANTRELFS_TEST_KEYRING=1 to use the real keyring";
  FakeCloudflare api;
  api.addToken(kToken, {{"id", "tok-id-k"}, {"status", "active"}}, "user");
  TempDir root;
  ScopedEnv rootEnv{"VANTRELFS_ROOT", root.path()};
  ScopedEnv keyring{"VANTRELFS_NO_KEYCHAIN", ""};
  ScopedEnv base{"VANTRELFS_CLOUDFLARE_API", api.base()};
  SaveRequest req;
  req.name = "R2 keyring";
  req.preset = "r2";
  req.values = {{"endpoint", api.r2Endpoint()}, {"cloudflare_api_token", kToken}};
  auto saved = saveConnection(req);
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  // Both items are read first, then the connection is deleted, and only then are the reads
  // asserted. A failing ASSERT leaves the test at once, so asserting earlier could leave items
  // behind in the real keyring.
  auto token = store::keychainGet(store::secretAccount(saved->id, "cloudflare_api_token"));
  auto secret = store::keychainGet(store::secretAccount(saved->id, "secret_access_key"));
  // EXPECT and not ASSERT, so that a failed deletion doesn't hide the checks that follow.
  EXPECT_TRUE(deleteConnection(saved->id).ok());
  ASSERT_TRUE(token.ok()) << token.error().message;
  ASSERT_TRUE(secret.ok()) << secret.error().message;
  EXPECT_EQ(trim(*token), kToken);
  EXPECT_EQ(*secret, s3admin::sha256Hex(kToken));
  EXPECT_EQ(filesHolding(root.path(), kToken), std::vector<std::string>{});
  EXPECT_EQ(filesHolding(root.path(), *secret), std::vector<std::string>{});
}

// The engine as a command, verbose: its output, its log and its data folder never hold the
// token or the secret derived from it.
TEST(R2Connection, TheTokenStaysOutOfOutputLogsAndFiles) {
  FakeCloudflare api;
  api.addToken(kToken, {{"id", "tok-id-2"}, {"status", "active"}}, "user");
  TempDir root;
  // The engine runs as a process of its own here, so its settings are handed over as a map and not
  // set in the test's environment.
  std::map<std::string, std::string> env = {{"VANTRELFS_ROOT", root.path()},
                                            {"VANTRELFS_CACHE", root.path() + "/cache"},
                                            {"VANTRELFS_NO_KEYCHAIN", "1"},
                                            {"VANTRELFS_CLOUDFLARE_API", api.base()}};
  Json form = {{"name", "R2"},
               {"preset", "r2"},
               {"values", {{"endpoint", api.r2Endpoint()}, {"cloudflare_api_token", kToken}}}};
  auto saved = test::runEngine({"-v", "--json", "call", "connections.save", form.dump()}, "", env);
  ASSERT_EQ(saved.status, 0) << saved.err;
  // The token's id in the output shows that the run really verified the token. Without this, the
  // searches for leaks below could pass on a run that did nothing.
  EXPECT_NE(saved.out.find("tok-id-2"), std::string::npos) << saved.out;

  // From here on the user address refuses the token that it accepted for the save, which brings a
  // failure's messages into the leak check.
  api.refuse("GET /user/tokens/verify");
  form["name"] = "Again";
  auto refused =
      test::runEngine({"-v", "--json", "call", "connections.test", form.dump()}, "", env);
  EXPECT_NE(refused.status, 0);
  // The user address refuses it, and the account address doesn't know a user's token.
  EXPECT_NE(refused.err.find("verify API token: cloudflare: Invalid API Token"), std::string::npos)
      << refused.err;
  // Three requests in two runs: the save stops after the user address accepts the token, and the
  // test asks there, is refused, and tries the account address.
  EXPECT_EQ(api.log(),
            (std::vector<std::string>{"GET /user/tokens/verify", "GET /user/tokens/verify",
                                      "GET /accounts/" + api.account() + "/tokens/verify"}));

  const std::string secret = s3admin::sha256Hex(kToken);
  // Successful and failed runs are both searched, in standard output and in standard error, for
  // the token as well as the secret.
  for (const auto* run : {&saved, &refused}) {
    EXPECT_EQ(run->out.find(kToken), std::string::npos);
    EXPECT_EQ(run->err.find(kToken), std::string::npos);
    EXPECT_EQ(run->out.find(secret), std::string::npos);
    EXPECT_EQ(run->err.find(secret), std::string::npos);
  }
  EXPECT_EQ(filesHolding(root.path(), kToken), std::vector<std::string>{});
  EXPECT_EQ(filesHolding(root.path(), secret), std::vector<std::string>{});
}

// The S3 endpoint denies listing buckets (a local stand-in reached as the HTTP proxy, since
// R2's host names don't resolve here); the root then lists the account's buckets from the API.
TEST(R2Connection, ARootDeniedByS3ListsTheAccountsBuckets) {
  FakeCloudflare api;
  api.addToken(kToken, {{"id", "tok-id-3"}, {"status", "active"}}, "account");
  // Added out of alphabetical order, so the comparison below also checks that the listing is
  // sorted.
  api.addBucket("zeta", "2024-02-03T04:05:06Z");
  api.addBucket("alpha");
  // Answers each request with the same denial, whatever its path, so no S3 listing can succeed in
  // this test.
  test::FakeHttp s3([](const test::FakeRequest&) {
    return test::FakeReply{
        403,
        {{"Content-Type", "application/xml"}},
        "<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code><Message>Access Denied</Message>"
        "</Error>"};
  });
  TempDir root;
  test::ServeSession serve({{"VANTRELFS_ROOT", root.path()},
                            {"VANTRELFS_CACHE", root.path() + "/cache"},
                            {"VANTRELFS_NO_KEYCHAIN", "1"},
                            {"VANTRELFS_CLOUDFLARE_API", api.base()},
                            {"HTTP_PROXY", s3.endpoint()},
                            {"http_proxy", s3.endpoint()},
                            {"NO_PROXY", "127.0.0.1,localhost"},
                            {"no_proxy", "127.0.0.1,localhost"}});
  ASSERT_TRUE(serve.started());
  int64_t next = 0;
  auto call = [&](const std::string& method, const Json& params) {
    return serve.request(++next, method, params);
  };
  const std::string endpoint = "http://" + api.account() + ".r2.cloudflarestorage.com";
  // Keys are typed in along with the token, so r2Keys keeps them and derives nothing. The token
  // serves only the bucket listing here.
  Json withToken = call("connections.save", {{"name", "Limited"},
                                             {"preset", "r2"},
                                             {"values",
                                              {{"endpoint", endpoint},
                                               {"access_key_id", "limited-key"},
                                               {"secret_access_key", "limited-secret"},
                                               {"cloudflare_api_token", kToken}}}});
  ASSERT_TRUE(withToken.contains("result")) << withToken.dump();
  // The control case: the same endpoint and keys but no token, so the only difference in the
  // listings below is the API fallback.
  Json keysOnly = call("connections.save", {{"name", "Keys only"},
                                            {"preset", "r2"},
                                            {"values",
                                             {{"endpoint", endpoint},
                                              {"access_key_id", "limited-key"},
                                              {"secret_access_key", "limited-secret"}}}});
  ASSERT_TRUE(keysOnly.contains("result")) << keysOnly.dump();

  // An empty path is the connection's root, where the entries are buckets.
  Json listed = call("list", {{"connection", withToken["result"]["id"]}, {"path", ""}});
  ASSERT_TRUE(listed.contains("result")) << listed.dump();
  Json names = Json::array();
  for (const auto& e : listed["result"]["entries"]) {
    EXPECT_EQ(e["isBucket"], true);
    EXPECT_EQ(e["isDir"], true);
    names.push_back(e["name"]);
  }
  EXPECT_EQ(names, Json({"alpha", "zeta"}));
  EXPECT_FALSE(s3.requests().empty());
  EXPECT_NE(s3.requests()[0].target.find(api.account() + ".r2.cloudflarestorage.com"),
            std::string::npos);
  // The last API request is the bucket listing, made for the account that is named in the
  // endpoint's host.
  EXPECT_EQ(api.log().back(), "GET /accounts/" + api.account() + "/r2/buckets?per_page=1000");

  // Without a token listR2Buckets reports tried as false and the hook gives no answer, so the S3
  // denial comes through, worded as advice to open a bucket by name.
  Json denied = call("list", {{"connection", keysOnly["result"]["id"]}, {"path", ""}});
  ASSERT_TRUE(denied.contains("error")) << denied.dump();
  EXPECT_EQ(denied["error"]["message"],
            "these credentials can't list buckets (the key is probably limited to some buckets): "
            "go to a bucket by "
            "name instead");
}

}  // namespace
}  // namespace vfs::engine
