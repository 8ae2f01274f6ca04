// The Cloudflare API client against the fake API: the envelope and its failures, token
// verification, keys derived from a token, and paged bucket lists.
#include "engine/providers/cloudflare.h"

#include <gtest/gtest.h>

#include "engine/connections/presets.h"
#include "engine/providers/r2.h"
#include "s3admin/sigv4.h"
#include "testsupport/cloudflarefake.h"
#include "testsupport/run.h"

namespace vfs::engine {
namespace {

using test::FakeCloudflare;
using test::ScopedEnv;

const std::string kToken = "cf-token-abcdefghijklmnop";

class Cloudflare : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registered as an account token, so the user verify address refuses it and cfTokenID has to
    // fall back to the account's.
    m_api.addToken(kToken, {{"id", "tok-account-1"}, {"name", "engine"}, {"status", "active"}},
                   "account");
  }
  FakeCloudflare m_api;
  // Must stay below m_api: members are initialized in declaration order, and this one calls
  // m_api.base().
  ScopedEnv m_base{"VANTRELFS_CLOUDFLARE_API", m_api.base()};
  Context m_ctx;
};

TEST_F(Cloudflare, EnvelopeFailuresReadAsCloudflareErrors) {
  m_api.refuse("GET /accounts/" + m_api.account() + "/r2/buckets");
  m_api.badGateway("GET /user/tokens/verify");
  // One case for each way to fail: an envelope with an error, a body that is no envelope, an
  // unknown token and an unknown route. Only the second has no message to quote and falls back to
  // the HTTP status.
  struct Case {
    std::string token, path, want;
  } cases[] = {
      {kToken, "/accounts/" + m_api.account() + "/r2/buckets", "cloudflare: Authentication error"},
      {kToken, "/user/tokens/verify", "cloudflare: HTTP 502"},
      {"wrong", "/zones", "cloudflare: Invalid request headers"},
      {kToken, "/nowhere",
       "cloudflare: Could not route to the requested path, perhaps your object identifier is "
       "invalid?"},
  };
  for (const auto& c : cases) {
    Json out;
    auto r = cfDo(m_ctx, "GET", c.token, c.path, nullptr, &out);
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_EQ(r.error().message, c.want);
    // The message may end up in front of a user, so the token must not be in it.
    EXPECT_EQ(r.error().message.find(kToken), std::string::npos);
  }
  // The bearer is the token without surrounding blanks.
  Json out;
  ASSERT_TRUE(cfDo(m_ctx, "GET", "  " + kToken + "\n", "/zones", nullptr, &out).ok());
  EXPECT_EQ(m_api.requests().back().header("authorization"), "Bearer " + kToken);
  EXPECT_TRUE(out.is_array());
}

TEST_F(Cloudflare, ACallPastTheTimeLimitFails) {
  // The limit is looked up for each transfer, so setting it here affects the call below. The
  // fake's delay of 5 is well past it.
  ScopedEnv limit{"VANTRELFS_CLOUDFLARE_TIMEOUT", "1"};
  m_api.delay("GET /zones", 5);
  // Passing no out pointer is allowed; cfCall then drops the result.
  auto r = cfDo(m_ctx, "GET", kToken, "/zones", nullptr, nullptr);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "cloudflare: no answer within 1 s");
}

TEST_F(Cloudflare, AccountTokensVerifyAtTheAccountAndDeriveKeys) {
  // The user address refuses an account token; the account address knows it.
  auto id = cfTokenID(m_ctx, m_api.account(), kToken);
  ASSERT_TRUE(id.ok()) << id.error().message;
  EXPECT_EQ(*id, "tok-account-1");
  EXPECT_EQ(m_api.log(),
            (std::vector<std::string>{"GET /user/tokens/verify",
                                      "GET /accounts/" + m_api.account() + "/tokens/verify"}));
  // Without an account only the user address is asked.
  auto none = cfTokenID(m_ctx, "", kToken);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message, "verify API token: cloudflare: Invalid API Token");

  // A pasted token with a trailing newline: the secret is the hash of the token alone.
  std::map<std::string, std::string> values = {{"endpoint", m_api.r2Endpoint()},
                                               {"access_key_id", " "}};
  // The blank access_key_id counts as missing, so the id is asked for and both keys are filled in.
  // Hashing the newline as well would give a different secret.
  ASSERT_TRUE(r2Credentials(m_ctx, values, kToken + "\n").ok());
  EXPECT_EQ(values["access_key_id"], "tok-account-1");
  EXPECT_EQ(values["secret_access_key"], s3admin::sha256Hex(kToken));
  // SHA-256 gives 32 bytes, which makes 64 hex digits.
  EXPECT_EQ(values["secret_access_key"].size(), 64u);

  // Keys already given stay; nothing is asked.
  size_t asked = m_api.log().size();
  std::map<std::string, std::string> typed = {{"endpoint", m_api.r2Endpoint()},
                                              {"access_key_id", "AK"}};
  ASSERT_TRUE(r2Credentials(m_ctx, typed, kToken).ok());
  // Comparing the whole map also shows that no secret_access_key was added, although it was
  // missing: a given key id alone is enough to leave the values as they are.
  EXPECT_EQ(typed, (std::map<std::string, std::string>{{"endpoint", m_api.r2Endpoint()},
                                                       {"access_key_id", "AK"}}));
  EXPECT_EQ(m_api.log().size(), asked);
}

TEST(R2Endpoint, JurisdictionComesFromTheHost) {
  const std::string acct = FakeCloudflare::kAccount;
  // The variants cover surrounding blanks, a trailing slash, upper case, a missing scheme and a
  // port. A host outside R2's domain gives neither an account nor a jurisdiction, even with "eu"
  // in the same place.
  struct {
    std::string endpoint, account, jurisdiction;
  } cases[] = {
      {"https://" + acct + ".r2.cloudflarestorage.com", acct, ""},
      {" https://" + acct + ".eu.r2.cloudflarestorage.com/ ", acct, "eu"},
      {"HTTPS://" + acct + ".FEDRAMP.R2.CLOUDFLARESTORAGE.COM", acct, "fedramp"},
      {acct + ".eu.r2.cloudflarestorage.com:443", acct, "eu"},
      {"https://" + acct + ".eu.example.com", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(r2Account(c.endpoint), c.account) << c.endpoint;
    EXPECT_EQ(r2Jurisdiction(c.endpoint), c.jurisdiction) << c.endpoint;
  }
}

TEST_F(Cloudflare, DisabledTokensAreRefused) {
  // The token has an id and is known at the user address, so the status alone can cause the
  // failure.
  m_api.addToken("user-token", {{"id", "u1"}, {"status", "disabled"}}, "user");
  auto id = cfTokenID(m_ctx, "", "user-token");
  ASSERT_FALSE(id.ok());
  EXPECT_EQ(id.error().message, "the API token is disabled");
}

TEST_F(Cloudflare, BucketsArePagedByCursor) {
  // At 1000 a page, 2500 buckets make pages of 1000, 1000 and 500. The zero-padded names have
  // equal width, so sorting by text gives the same order as by number.
  for (int i = 0; i < 2500; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "b%04d", i);
    // The first bucket gets an unreadable date to show that it is still listed, with an empty
    // modTime.
    m_api.addBucket(name, i == 0 ? "not a date" : "2024-05-01T10:00:00.000Z");
  }
  auto buckets = cfBuckets(m_ctx, m_api.account(), kToken);
  ASSERT_TRUE(buckets.ok()) << buckets.error().message;
  ASSERT_EQ(buckets->size(), 2500u);
  const std::string list = "GET /accounts/" + m_api.account() + "/r2/buckets?";
  // The first request carries no cursor, and the third answer brings none, so there is no fourth
  // request.
  EXPECT_EQ(m_api.log(),
            (std::vector<std::string>{list + "per_page=1000", list + "cursor=c1000&per_page=1000",
                                      list + "cursor=c2000&per_page=1000"}));
  const Entry& first = (*buckets)[0];
  EXPECT_EQ(first.name, "b0000");
  EXPECT_EQ(first.path, "b0000");
  EXPECT_TRUE(first.isDir && first.isBucket);
  EXPECT_EQ(first.size, -1);
  EXPECT_EQ(first.modTime, "");
  EXPECT_EQ((*buckets)[1].modTime, "2024-05-01T10:00:00Z");
  // Without a jurisdiction send leaves the header out altogether, which the fake reports as an
  // empty value.
  EXPECT_EQ(m_api.requests().back().header("cf-r2-jurisdiction"), "");

  // Each jurisdiction lists its own buckets.
  m_api.addBucket("eu-only", "2024-05-01T10:00:00.000Z", "eu");
  auto eu = cfBuckets(m_ctx, m_api.account(), kToken, "eu");
  ASSERT_TRUE(eu.ok()) << eu.error().message;
  ASSERT_EQ(eu->size(), 1u);
  EXPECT_EQ((*eu)[0].name, "eu-only");
  EXPECT_EQ(m_api.requests().back().header("cf-r2-jurisdiction"), "eu");
  // The line break would add a header of its own. cfCall refuses the value before anything is
  // sent, and the message shows the break escaped.
  auto bad = cfBuckets(m_ctx, m_api.account(), kToken, "eu\r\nX-Other: 1");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "cloudflare: \"eu\\r\\nX-Other: 1\" isn't an R2 jurisdiction");

  FakeCloudflare empty;
  empty.addToken(kToken, {{"id", "t"}, {"status", "active"}}, "account");
  // Points the client at the second fake for the rest of the test, in place of the fixture's. An
  // account without buckets must give an empty list, not an error.
  ScopedEnv base{"VANTRELFS_CLOUDFLARE_API", empty.base()};
  auto none = cfBuckets(m_ctx, empty.account(), kToken);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace vfs::engine
