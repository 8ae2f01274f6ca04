// Public access of an R2 bucket through the r2.* methods of `vantrelfs serve`, against the fake
// Cloudflare API: reading, the managed domain switch, custom domains and their zones, the hints.
#include "engine/providers/r2domains.h"

#include <fstream>

#include <gtest/gtest.h>

#include "testsupport/cloudflarefake.h"
#include "testsupport/run.h"
#include "testsupport/serve.h"

namespace vfs::engine {
namespace {

using test::FakeCloudflare;
using test::TempDir;

const std::string kToken = "cf-public-access-token-42";

// Each test gets a fresh fake API, config directory and serve session. Tests send requests through
// call() and then check both the reply and what the fake recorded.
class R2Public : public ::testing::Test {
 protected:
  void SetUp() override {
    m_api.addToken(kToken, {{"id", "t1"}, {"status", "active"}}, "user");
    m_api.addBucket("site");
    m_api.addZone("zone-example", "example.com");
    // This zone bears the longer name but belongs to another account. The lookup for
    // sub.example.com must therefore pass it by and settle on example.com.
    m_api.addZone("zone-other-account", "sub.example.com", "ffffffffffffffffffffffffffffffff");
    // Three remotes on one account: "r2" and "plain" differ only in that "r2" is given an API
    // token below, and "r2eu" uses the EU endpoint, from which its jurisdiction follows.
    std::ofstream(m_root.path() + "/rclone.conf")
        << "[r2]\ntype = s3\nprovider = Cloudflare\naccess_key_id = ak\nsecret_access_key = "
           "sk\nendpoint = https://"
        << m_api.account() << ".r2.cloudflarestorage.com\n\n"
        << "[plain]\ntype = s3\nprovider = Cloudflare\naccess_key_id = ak\nsecret_access_key = "
           "sk\nendpoint = https://"
        << m_api.account() << ".r2.cloudflarestorage.com\n\n"
        << "[r2eu]\ntype = s3\nprovider = Cloudflare\naccess_key_id = ak\nsecret_access_key = "
           "sk\nendpoint = "
        << m_api.r2Endpoint("eu") << "\n";
    // The session is pointed at the fake API and the temporary config through its environment, so
    // both must exist before it starts.
    m_session = std::make_unique<test::ServeSession>(std::map<std::string, std::string>{
        {"VANTRELFS_ROOT", m_root.path()},
        {"VANTRELFS_NO_KEYCHAIN", "1"},
        {"VANTRELFS_CLOUDFLARE_API", m_api.base()},
        {"VANTRELFS_RCLONE_CONFIG", m_root.path() + "/rclone.conf"}});
    ASSERT_TRUE(m_session->started());
    // The token goes into the engine's own (in-process) keyring through the remote's save.
    Json list = call("connections.list", {});
    ASSERT_TRUE(list.contains("result")) << list.dump();
    // "plain" is left out on purpose: a later test needs a remote without a token.
    for (const char* name : {"r2", "r2eu"}) {
      Json saved = call("rclone.save", {{"name", name},
                                        {"version", list["result"]["rcloneVersion"]},
                                        {"values", {{"cloudflare_api_token", kToken}}}});
      ASSERT_FALSE(saved.contains("error")) << saved.dump();
      // Saving changes the config, so the list is read again to give the next save a current
      // version.
      list = call("connections.list", {});
    }
  }
  // Fills in the connection and bucket only when the test didn't name them, so most calls state
  // just what they are about. Ids count up from 1, one for each request.
  Json call(const std::string& method, Json params) {
    if (!params.contains("connection")) params["connection"] = "rclone:r2";
    if (!params.contains("bucket")) params["bucket"] = "site";
    return m_session->request(++m_nextId, method, params);
  }
  // Gives "" for a reply without an error, which is why the tests compare with "" to check for
  // success.
  static std::string error(const Json& reply) { return test::replyError(reply); }
  std::string bucketPath() const { return "/accounts/" + m_api.account() + "/r2/buckets/site"; }

  // Members are destroyed in reverse order, so the session ends before the directory and the fake
  // API it uses. Keep m_session declared after both.
  FakeCloudflare m_api;
  TempDir m_root;
  std::unique_ptr<test::ServeSession> m_session;
  int64_t m_nextId = 0;
};

// Follows one domain through its whole life. The steps build on each other: the later read expects
// the managed switch and the added domain from the steps before it.
TEST_F(R2Public, DomainsAreReadSwitchedConnectedAndRemoved) {
  Json none = call("r2.public", {});
  ASSERT_EQ(error(none), "");
  EXPECT_EQ(none["result"]["managedEnabled"], false);
  EXPECT_EQ(none["result"]["custom"], Json::array());
  // Kept to compare with the second read, as switching the managed domain on must not change its
  // name.
  std::string managed = none["result"]["managedDomain"];
  EXPECT_NE(managed.find(".r2.dev"), std::string::npos);

  ASSERT_EQ(error(call("r2.setManaged", {{"enabled", true}})), "");
  EXPECT_EQ(m_api.managed("site")["enabled"], true);

  // Trimmed, without its trailing dot, lower-cased; the zone is found from the whole name down.
  const size_t before = m_api.log().size();
  ASSERT_EQ(error(call("r2.addDomain", {{"domain", " Sub.Example.COM. "}})), "");
  auto log = m_api.log();
  // Exactly three requests: two zone lookups, for the whole name and for the name less one label,
  // then the POST.
  ASSERT_EQ(log.size(), before + 3);
  const std::string zones = "GET /zones?account.id=" + m_api.account() + "&name=";
  EXPECT_EQ(log[before], zones + "sub.example.com");
  EXPECT_EQ(log[before + 1], zones + "example.com");
  EXPECT_EQ(log[before + 2], "POST " + bucketPath() + "/domains/custom");
  // The body shows the cleaned name and the id of this account's zone, not that of the other
  // account's zone with the closer name.
  EXPECT_EQ(m_api.requests().back().body,
            R"({"domain":"sub.example.com","zoneId":"zone-example","enabled":true})");

  Json read = call("r2.public", {});
  // Compares the whole object, so an extra or missing key fails too. The two status fields arrive
  // nested and are expected flat here.
  EXPECT_EQ(read["result"], Json({{"managedDomain", managed},
                                  {"managedEnabled", true},
                                  {"custom",
                                   {{{"domain", "sub.example.com"},
                                     {"enabled", true},
                                     {"zoneName", "example.com"},
                                     {"minTLS", "1.0"},
                                     {"ownership", "pending"},
                                     {"ssl", "initializing"}}}}}));

  // Disabling keeps the domain attached: it is still entry 0 of the list, with only its flag
  // changed, until it is removed.
  ASSERT_EQ(error(call("r2.setDomain", {{"domain", "sub.example.com"}, {"enabled", false}})), "");
  EXPECT_EQ(m_api.customDomains("site")[0]["enabled"], false);
  ASSERT_EQ(error(call("r2.removeDomain", {{"domain", "sub.example.com"}})), "");
  EXPECT_EQ(m_api.customDomains("site"), Json::array());
  EXPECT_EQ(m_api.log().back(), "DELETE " + bucketPath() + "/domains/custom/sub.example.com");
}

// The refusals set on the fake stay in force for the rest of the test, so the order of the blocks
// matters: the checks that need working zone lookups come before "GET /zones" is refused.
TEST_F(R2Public, BadDomainsZonesAndRefusalsSayWhy) {
  const size_t before = m_api.log().size();
  for (const char* bad :
       {"https://files.example.com", "files.example.com:8443", "a b.example.com", " . "})
    EXPECT_EQ(error(call("r2.addDomain", {{"domain", bad}})),
              "enter a domain name, like files.example.com")
        << bad;
  // An unchanged log shows that the name is checked before any zone lookup, and that finding the
  // connection's token sends nothing either.
  EXPECT_EQ(m_api.log().size(), before);

  EXPECT_EQ(error(call("r2.addDomain", {{"domain", "www.example.org"}})),
            "www.example.org isn't in a zone of this Cloudflare account; R2 custom domains must be "
            "(add the zone to "
            "Cloudflare first)");

  // An authentication error gains the advice about the R2 permission.
  m_api.refuse("PUT " + bucketPath() + "/domains/managed");
  EXPECT_EQ(error(call("r2.setManaged", {{"enabled", true}})),
            "cloudflare: Authentication error. Public access needs Workers R2 Storage Write (Admin "
            "Read & Write) on "
            "the Cloudflare API token");
  // The managed read succeeds and the custom one fails, so the whole call fails. A gateway error
  // has nothing to do with permissions and gets no advice.
  m_api.badGateway("GET " + bucketPath() + "/domains/custom");
  EXPECT_EQ(error(call("r2.public", {})), "cloudflare: HTTP 502");
  // Switching a domain does no lookup of its own; the API's answer for an unknown one comes
  // through as it is.
  EXPECT_EQ(error(call("r2.setDomain", {{"domain", "nope.example.com"}, {"enabled", true}})),
            "cloudflare: The custom domain does not exist");

  // A refused zone lookup must advise Zone Read, not the R2 permission that the other calls name.
  m_api.refuse("GET /zones");
  EXPECT_EQ(error(call("r2.addDomain", {{"domain", "cdn.example.com"}})),
            "cloudflare: Authentication error. Finding the domain's zone needs Zone Read on the "
            "Cloudflare API token");
  // A bucket or domain named "." or ".." would address something else: refused before any call.
  const size_t sent = m_api.log().size();
  EXPECT_EQ(error(call("r2.public", {{"bucket", ".."}})),
            "cloudflare: a name can't be \".\" or \"..\"");
  EXPECT_EQ(error(call("r2.removeDomain", {{"domain", "."}})),
            "cloudflare: a name can't be \".\" or \"..\"");
  EXPECT_EQ(m_api.log().size(), sent);
  // "plain" has the same keys and endpoint as "r2", so the missing API token is the only reason
  // for this refusal.
  EXPECT_EQ(error(call("r2.public", {{"connection", "rclone:plain"}})),
            "this connection has no Cloudflare API token");
  EXPECT_EQ(error(call("r2.public", {{"connection", "local"}})),
            "this connection has no Cloudflare API token");
}

// A bucket lives in one jurisdiction: an EU connection reads and switches the EU bucket's domains,
// and the default jurisdiction doesn't know it.
TEST_F(R2Public, EuConnectionsReachTheirJurisdiction) {
  // The bucket exists in the EU only, so the same name asked for through the default connection
  // must not be found.
  m_api.addBucket("archive", "2024-05-01T10:00:00.000Z", "eu");
  EXPECT_EQ(error(call("r2.public", {{"bucket", "archive"}})),
            "cloudflare: The specified bucket does not exist.");
  Json read = call("r2.public", {{"connection", "rclone:r2eu"}, {"bucket", "archive"}});
  ASSERT_EQ(error(read), "");
  EXPECT_EQ(read["result"]["custom"], Json::array());
  // The last request is the one for custom domains; its header shows that the jurisdiction is sent
  // along with it.
  EXPECT_EQ(m_api.requests().back().header("cf-r2-jurisdiction"), "eu");

  ASSERT_EQ(error(call("r2.setManaged",
                       {{"connection", "rclone:r2eu"}, {"bucket", "archive"}, {"enabled", true}})),
            "");
  EXPECT_EQ(m_api.managed("archive", "eu")["enabled"], true);
  // The zone lookup carries no jurisdiction: zones belong to the account, so eu.example.com is
  // found in the same example.com zone.
  ASSERT_EQ(error(call("r2.addDomain", {{"connection", "rclone:r2eu"},
                                        {"bucket", "archive"},
                                        {"domain", "eu.example.com"}})),
            "");
  EXPECT_EQ(m_api.customDomains("archive", "eu").size(), 1u);
  ASSERT_EQ(error(call("r2.setDomain", {{"connection", "rclone:r2eu"},
                                        {"bucket", "archive"},
                                        {"domain", "eu.example.com"},
                                        {"enabled", false}})),
            "");
  EXPECT_EQ(m_api.customDomains("archive", "eu")[0]["enabled"], false);
  ASSERT_EQ(error(call("r2.removeDomain", {{"connection", "rclone:r2eu"},
                                           {"bucket", "archive"},
                                           {"domain", "eu.example.com"}})),
            "");
  EXPECT_EQ(m_api.customDomains("archive", "eu"), Json::array());
  // The default bucket of the same name stays as it was.
  EXPECT_EQ(error(call("r2.public", {{"connection", "rclone:r2eu"}, {"bucket", "site"}})),
            "cloudflare: The specified bucket does not exist.");
  // Null means the fake holds no managed setting for this bucket, so switching the EU bucket
  // didn't reach the default jurisdiction.
  EXPECT_TRUE(m_api.managed("site").is_null());
}

}  // namespace
}  // namespace vfs::engine
