// R2 API tokens as the access keys of an R2 connection (an rclone.conf remote with a token in
// the keyring), against the fake Cloudflare API: admin.info, scopes, listing, creation, deletion,
// and bucket creation through the API when S3 refuses.
#include "engine/providers/r2tokens.h"

#include <fstream>

#include <gtest/gtest.h>

#include "engine/providers/admin.h"
#include "engine/providers/buckets.h"
#include "engine/providers/keys.h"
#include "engine/providers/r2.h"
#include "rcfg/storage.h"
#include "s3admin/sigv4.h"
#include "store/secrets.h"
#include "testsupport/cloudflarefake.h"
#include "testsupport/s3peers.h"
#include "testsupport/run.h"

namespace vfs::engine {
namespace {

using test::FakeCloudflare;
using test::ScopedEnv;
using test::TempDir;

// SetUp stores this same string in the secret store and registers it with the fake API, so the
// calls the engine makes are the ones the fake expects.
const std::string kToken = "cf-admin-token-0123456789";
// Separator between the access words and the buckets. The listing test spells the same character
// literally, so both agree as long as narrow strings are compiled as UTF-8.
const std::string kDot = " \u00b7 ";

// A policy whose group ids are just "id-" plus the name. Such ids match no documented one, so
// r2Scope has to recognise these groups by name; the rows about ids use policyOn instead.
Json policy(std::vector<std::string> groups, std::vector<std::string> resources,
            const std::string& effect = "allow") {
  // Both start as explicit containers, so a policy without resources carries {} and not null, as
  // the row with no resources needs.
  Json pg = Json::array(), res = Json::object();
  for (const auto& g : groups) pg.push_back({{"id", "id-" + g}, {"name", g}});
  for (const auto& r : resources) res[r] = "*";
  return {{"effect", effect}, {"resources", res}, {"permission_groups", pg}};
}

// The resource name joins account, jurisdiction and bucket with underscores: bucketRes("b", "eu")
// ends in "_eu_b". The scope must show just "b", whichever jurisdiction stands before it.
std::string bucketRes(const std::string& b, const std::string& jurisdiction = "default") {
  return "com.cloudflare.edge.r2.bucket." + std::string(FakeCloudflare::kAccount) + "_" +
         jurisdiction + "_" + b;
}
// kAllBuckets below is built from this string, so it has to stay above it: namespace-scope
// variables of one file are initialised in the order they are written.
const std::string kAccountRes =
    "com.cloudflare.api.account." + std::string(FakeCloudflare::kAccount);
// Object access on every bucket: the bucket wildcard nested under the account.
const Json kAllBuckets = {{kAccountRes, {{"com.cloudflare.edge.r2.bucket.*", "*"}}}};

// Takes groups and resources as ready JSON, so that a row can choose the group's id and nest
// buckets under the account, which policy() can't express.
Json policyOn(Json groups, Json resources) {
  return {{"effect", "allow"},
          {"resources", std::move(resources)},
          {"permission_groups", std::move(groups)}};
}

// Checks the wording table by table row: access words first, then the buckets, with anything
// account-wide widening the bucket part to "all buckets".
TEST(R2Scope, AccessWordsAndBuckets) {
  const std::string read = "Workers R2 Storage Read", write = "Workers R2 Storage Write";
  const std::string itemRead = "Workers R2 Storage Bucket Item Read",
                    itemWrite = "Workers R2 Storage Bucket Item Write";
  // Row one grants Admin Read and Object Write on a and b, yet reads "all buckets", because the
  // admin group is not limited to the named buckets. Row two has object access alone on the same
  // buckets, so they are listed, sorted, as "a, b". A write group by itself reads "Read & Write",
  // while beside Admin Read it is worded "Object Write".
  struct Case {
    // The whole policies array of a token. A deny policy grants nothing, and a policy without R2
    // groups doesn't widen the scope: Object Read on a, next to Zone Read on the account, still
    // reads "a".
    Json policies;
    std::string scope;  // "" : not an R2 token
  } cases[] = {
      {Json::array({policy({read, itemWrite}, {bucketRes("b"), bucketRes("a")})}),
       "Admin Read, Object Write" + kDot + "all buckets"},
      {Json::array({policy({itemRead}, {bucketRes("b"), bucketRes("a")})}),
       "Object Read" + kDot + "a, b"},
      {Json::array({policy({itemRead, itemWrite}, {bucketRes("b"), kAccountRes})}),
       "Object Read & Write" + kDot + "all buckets"},
      {Json::array({policy({read, write}, {kAccountRes})}),
       "Admin Read & Write" + kDot + "all buckets"},
      {Json::array({policy({read}, {kAccountRes})}), "Admin Read" + kDot + "all buckets"},
      {Json::array({policy({"Workers R2 Data Catalog Read"}, {bucketRes("x")})}),
       "R2" + kDot + "x"},
      {Json::array({policy({itemRead}, {})}), "Object Read" + kDot + "all buckets"},
      {Json::array({policy({"Zone Read"}, {kAccountRes})}), ""},
      {Json::array({policy({write}, {kAccountRes}, "deny")}), ""},
      {Json::array({policy({itemRead}, {bucketRes("a")}), policy({"Zone Read"}, {kAccountRes})}),
       "Object Read" + kDot + "a"},
      {Json::array(), ""},
      // Nested under the account: the wildcard covers every bucket; named buckets only those.
      {Json::array({policyOn({{{"id", "x"}, {"name", itemWrite}}}, kAllBuckets)}),
       "Object Read & Write" + kDot + "all buckets"},
      {Json::array({policyOn({{{"id", "x"}, {"name", itemRead}}},
                             {{kAccountRes, {{bucketRes("b", "eu"), "*"}}}})}),
       "Object Read" + kDot + "b"},
      // A group is known by its documented id whatever its name.
      {Json::array(
           {policyOn({{{"id", FakeCloudflare::kItemRead}, {"name", "Object Read (renamed)"}}},
                     {{bucketRes("a", "eu"), "*"}})}),
       "Object Read" + kDot + "a"},
      {Json::array({policyOn({{{"id", FakeCloudflare::kStorageWrite}, {"name", "Storage Admin"}}},
                             {{kAccountRes, "*"}})}),
       "Admin Read & Write" + kDot + "all buckets"},
  };
  for (const auto& c : cases) {
    // The token has no name, status or dates, so the scope must come from its policies alone.
    auto s = r2Scope({{"id", "t"}, {"policies", c.policies}});
    // An empty expected scope doubles as "not an R2 token". The policies are printed on failure
    // because the rows carry no names.
    EXPECT_EQ(s.isR2, !c.scope.empty()) << c.policies.dump();
    EXPECT_EQ(s.text, c.scope) << c.policies.dump();
  }
}

// Four remotes cover the ways a connection can stand: r2 has a token and a Cloudflare endpoint,
// bare has no token, elsewhere has a token but an endpoint that names no account, and r2eu has the
// EU host, from which its jurisdiction follows.
class R2Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before install and reload read it.
    std::ofstream(m_root.path() + "/rclone.conf")
        << "[r2]\ntype = s3\nprovider = Cloudflare\naccess_key_id = ak\nsecret_access_key = "
           "sk\nendpoint = http://"
        << m_api.account() << ".r2.cloudflarestorage.com\n\n"
        << "[bare]\ntype = s3\nprovider = Cloudflare\naccess_key_id = bk\nsecret_access_key = "
           "bs\nendpoint = https://"
        << m_api.account() << ".r2.cloudflarestorage.com\n\n"
        << "[elsewhere]\ntype = s3\nprovider = Cloudflare\naccess_key_id = ek\nsecret_access_key = "
           "es\n"
        << "endpoint = https://s3.example.com\n\n"
        << "[r2eu]\ntype = s3\nprovider = Cloudflare\naccess_key_id = ak\nsecret_access_key = "
           "sk\nendpoint = http://"
        << m_api.account() << ".eu.r2.cloudflarestorage.com\n";
    rcfg::install(m_root.path() + "/rclone.conf");
    // Asserted, so that a broken configuration stops the test here and doesn't surface later as a
    // puzzling key error.
    ASSERT_TRUE(rcfg::reload().ok());
    // Secrets are stored under the connection's id. None is stored for rclone:bare, and that
    // absence alone makes its key calls answer with the note.
    ASSERT_TRUE(store::setSecret("rclone:r2", "cloudflare_api_token", kToken).ok());
    ASSERT_TRUE(store::setSecret("rclone:elsewhere", "cloudflare_api_token", kToken).ok());
    ASSERT_TRUE(store::setSecret("rclone:r2eu", "cloudflare_api_token", kToken).ok());
    // This token has no policies, so by r2Scope's rule it isn't an R2 token. That is why the
    // listing tests can count their own tokens without allowing for it.
    m_api.addToken(
        kToken,
        {{"id", "admin-1"}, {"name", "engine"}, {"status", "active"}, {"policies", Json::array()}},
        "account");
  }
  // Declared before the environment guards, because m_base takes the server's address and
  // m_rootEnv the directory's path while the fixture is constructed. Destruction runs in reverse,
  // so the guards go before what they point at.
  FakeCloudflare m_api;
  TempDir m_root;
  ScopedEnv m_rootEnv{"VANTRELFS_ROOT", m_root.path()};
  ScopedEnv m_noKeyring{"VANTRELFS_NO_KEYCHAIN", "1"};
  ScopedEnv m_base{"VANTRELFS_CLOUDFLARE_API", m_api.base()};
  Context m_ctx;
};

// Whether keys can be managed is decided from the configuration and the stored secret; the empty
// log at the end proves that no request was needed.
TEST_F(R2Keys, AdminInfoTellsWhetherTokensAreManaged) {
  auto info = adminInfo(m_ctx, "rclone:r2");
  ASSERT_TRUE(info.ok()) << info.error().message;
  // The whole object is compared, so a stray keysNote on a connection that does have a token would
  // fail too. currentKey is the remote's access_key_id.
  EXPECT_EQ(toJson(*info), Json({{"provider", "r2"}, {"keys", "r2"}, {"currentKey", "ak"}}));

  const std::string note =
      "Add a Cloudflare API token to this connection to manage R2 API tokens. It needs Account "
      "API Tokens Read and Edit (or User API Tokens for tokens you own).";
  auto bare = adminInfo(m_ctx, "rclone:bare");
  ASSERT_TRUE(bare.ok());
  // Without a token, keys is present but empty and keysNote says why. The failing listing below
  // must give the very same text.
  EXPECT_EQ(toJson(*bare),
            Json({{"provider", "r2"}, {"keys", ""}, {"keysNote", note}, {"currentKey", "bk"}}));
  auto listed = listKeys(m_ctx, "rclone:bare", "");
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error().message, note);

  // This connection has a token, so it gets past the note and fails at the next step: the account
  // is read from the endpoint's host, and this host doesn't hold one.
  auto elsewhere = listKeys(m_ctx, "rclone:elsewhere", "");
  ASSERT_FALSE(elsewhere.ok());
  EXPECT_EQ(elsewhere.error().message,
            "can't tell the Cloudflare account from endpoint \"https://s3.example.com\"");
  EXPECT_TRUE(m_api.log().empty());
}

// Every key call goes to the connection's key management: R2 tokens can't be switched off or
// their users listed, and a connection without a token answers every call with its note.
TEST_F(R2Keys, EveryKeyCallGoesToTheConnectionsKeyManagement) {
  const std::string noSwitch =
      "R2 API tokens can't be switched off and on: delete the token instead";
  const std::string note =
      "Add a Cloudflare API token to this connection to manage R2 API tokens. It needs Account "
      "API Tokens Read and Edit (or User API Tokens for tokens you own).";
  // Runs one call by name and returns its error message, or "" on success, so an unexpected
  // success shows up as a mismatch. Whatever isn't named above falls through to deleteKey; a
  // misspelt call in the table would therefore run as a delete.
  auto failure = [&](const std::string& connection, const std::string& call) -> std::string {
    // The id k1 is registered nowhere, which doesn't matter: these calls must be refused before a
    // token is looked up.
    KeyRef ref{connection, "k1", "", "account"};
    if (call == "setActive") {
      Status st = setKeyActive(m_ctx, ref, false);
      return st.ok() ? "" : st.error().message;
    }
    if (call == "users") {
      auto users = iamUsers(m_ctx, connection);
      return users.ok() ? "" : users.error().message;
    }
    if (call == "create") {
      // Name and access are both valid, so the missing token is the one thing left to complain
      // about.
      auto made = createKey(m_ctx, {connection, "t", "", "admin-read", {}});
      return made.ok() ? "" : made.error().message;
    }
    Status st = deleteKey(m_ctx, ref);
    return st.ok() ? "" : st.error().message;
  };
  // rclone:r2 has no create or delete row because those succeed there and have their own tests.
  struct Case {
    std::string connection, call, message;
  } cases[] = {
      {"rclone:r2", "setActive", noSwitch}, {"rclone:r2", "users", noSwitch},
      {"rclone:bare", "setActive", note},   {"rclone:bare", "users", note},
      {"rclone:bare", "create", note},      {"rclone:bare", "delete", note},
  };
  for (const auto& c : cases)
    EXPECT_EQ(failure(c.connection, c.call), c.message) << c.connection << " " << c.call;
  EXPECT_TRUE(m_api.log().empty());
}

// The tokens are added out of order and across both owners, so the result shows the merging, the
// filtering and the sorting together.
TEST_F(R2Keys, TokensAreListedSortedWithTheirScopes) {
  const std::string itemRead = "Workers R2 Storage Bucket Item Read";
  // Covers the dates: issued_on becomes created, expires_on becomes expires, and a null
  // last_used_on must leave lastUsed out altogether.
  m_api.addListedToken({{"id", "z1"},
                        {"name", "zeta"},
                        {"status", "active"},
                        {"issued_on", "2025-01-02T03:04:05Z"},
                        {"last_used_on", nullptr},
                        {"expires_on", "2027-01-01T00:00:00Z"},
                        {"policies", {policy({itemRead}, {bucketRes("b"), bucketRes("a")})}}},
                       "account");
  // Its one group has nothing to do with R2, so the token must be missing from the result although
  // the account lists it.
  m_api.addListedToken({{"id", "d1"},
                        {"name", "dns"},
                        {"status", "active"},
                        {"policies", {policy({"Zone Read"}, {kAccountRes})}}},
                       "account");
  // The capital B tests the sort: by bytes "Beta" would come before "alpha", by lower-cased name
  // it falls between "alpha" and "zeta".
  m_api.addListedToken({{"id", "u1"},
                        {"name", "Beta"},
                        {"status", "expired"},
                        {"last_used_on", "2025-06-01T00:00:00Z"},
                        {"policies", {policy({"Workers R2 Storage Write"}, {kAccountRes})}}},
                       "user");
  m_api.addListedToken({{"id", "a1"},
                        {"name", "alpha"},
                        {"status", "active"},
                        {"policies", {policy({"Workers R2 Storage Read"}, {kAccountRes})}}},
                       "account");

  auto keys = listKeys(m_ctx, "rclone:r2", "");
  ASSERT_TRUE(keys.ok()) << keys.error().message;
  // Compared as JSON, so the fields that must be absent are checked along with the values.
  Json got = Json::array();
  for (const auto& k : *keys) got.push_back(toJson(k));
  EXPECT_EQ(got, Json::parse(R"([
      {"id":"a1","name":"alpha","status":"active","scope":"Admin Read · all buckets","owner":"account"},
      {"id":"u1","name":"Beta","status":"expired","lastUsed":"2025-06-01T00:00:00Z","scope":"Admin Read & Write · all buckets","owner":"user"},
      {"id":"z1","name":"zeta","status":"active","created":"2025-01-02T03:04:05Z","expires":"2027-01-01T00:00:00Z","scope":"Object Read · a, b","owner":"account"}
    ])"));
  const std::string a = "GET /accounts/" + m_api.account() + "/tokens?page=1&per_page=50";
  // The account is asked before the user, with one page each because neither list fills a page of
  // 50.
  EXPECT_EQ(m_api.log(), (std::vector<std::string>{a, "GET /user/tokens?page=1&per_page=50"}));

  // One place refused: the other's tokens; both: why, with what the token needs.
  m_api.refuse("GET /user/tokens");
  // With the user's list refused, the two R2 tokens of the account remain and the refusal isn't
  // reported, since a token may well be allowed to read just one of the places.
  keys = listKeys(m_ctx, "rclone:r2", "");
  ASSERT_TRUE(keys.ok());
  EXPECT_EQ(keys->size(), 2u);
  // The earlier refusal still holds, so now both places fail and the message has to carry both
  // reasons, each with its place.
  m_api.refuse("GET /accounts/" + m_api.account() + "/tokens");
  keys = listKeys(m_ctx, "rclone:r2", "");
  ASSERT_FALSE(keys.ok());
  EXPECT_EQ(keys.error().message,
            "account tokens: cloudflare: Authentication error; user tokens: cloudflare: "
            "Authentication error. "
            "The Cloudflare API token needs Account API Tokens Read (or User API Tokens Read)");
}

TEST_F(R2Keys, CreatedTokensNameTheirBucketsInByteOrderAndAnswerTheSecretOnce) {
  // The padded name must be sent and answered as "uploads". The buckets are out of order, so the
  // sorting has to happen on the way to the request.
  KeyRequest req{
      "rclone:r2", "  uploads  ", "", "object-write", {"photos-b", "Archive", "photos-a"}};
  auto made = createKey(m_ctx, req);
  ASSERT_TRUE(made.ok()) << made.error().message;
  auto sent = m_api.requests();
  // Asserted because the indexes below need both calls. The groups are looked up before the POST,
  // which sends their ids.
  ASSERT_EQ(m_api.log().size(), 2u);
  EXPECT_EQ(m_api.log()[0], "GET /accounts/" + m_api.account() + "/tokens/permission_groups");
  EXPECT_EQ(m_api.log()[1], "POST /accounts/" + m_api.account() + "/tokens");
  // Byte order puts "Archive" first; the body is compared as text so member order counts.
  EXPECT_EQ(
      sent[1].body,
      Json({{"name", "uploads"},
            {"policies",
             {{{"effect", "allow"},
               {"resources",
                {{bucketRes("Archive"), "*"},
                 {bucketRes("photos-a"), "*"},
                 {bucketRes("photos-b"), "*"}}},
               {"permission_groups",
                {{{"id", FakeCloudflare::kItemRead}}, {{"id", FakeCloudflare::kItemWrite}}}}}}}})
          .dump());
  Json answer = toJson(*made);
  // This conversion throws if the answer has no string token, so a missing value can't pass
  // unnoticed.
  std::string value = answer["token"];
  EXPECT_FALSE(value.empty());
  // R2 derives the S3 secret from the token: it is the SHA-256 of the value in hex, so it can be
  // computed here and needs no further request.
  EXPECT_EQ(answer["secret"], s3admin::sha256Hex(value));
  EXPECT_EQ(answer["name"], "uploads");
  EXPECT_EQ(answer["owner"], "account");
  // object-write asks for both the item read and the item write group, hence "Read & Write".
  EXPECT_EQ(answer["scope"], "Object Read & Write" + kDot + "Archive, photos-a, photos-b");

  // Listed afterwards without secret or value.
  auto keys = listKeys(m_ctx, "rclone:r2", "");
  ASSERT_TRUE(keys.ok());
  ASSERT_EQ(keys->size(), 1u);
  Json listed = toJson((*keys)[0]);
  // The value is known just at creation. A listing that repeated it, or the secret computed from
  // it, would break that rule.
  EXPECT_FALSE(listed.contains("secret") || listed.contains("token"));
  EXPECT_EQ(listed["id"], answer["id"]);
}

// What each access grants, and where: object access names the connection's jurisdiction in its
// bucket resources and nests the bucket wildcard under the account for all buckets (the account
// itself takes only the account-wide groups, and Cloudflare refuses the rest).
TEST_F(R2Keys, CreatedTokensGrantResourcesTheirGroupsApplyTo) {
  // A blank bucket name counts as none, so {" "} gives the same wildcard as {}. Admin access drops
  // the bucket list: "ignored" appears neither in the resources nor in the scope. The EU
  // connection puts "eu" into a named bucket's resource, but its wildcard is the same as that of
  // the default jurisdiction.
  struct Case {
    std::string connection, access;
    std::vector<std::string> buckets;
    Json resources;
    std::string scope;
  } cases[] = {
      {"rclone:r2", "object-read", {}, kAllBuckets, "Object Read" + kDot + "all buckets"},
      {"rclone:r2",
       "object-write",
       {" "},
       kAllBuckets,
       "Object Read & Write" + kDot + "all buckets"},
      {"rclone:r2eu",
       "object-write",
       {"docs"},
       {{bucketRes("docs", "eu"), "*"}},
       "Object Read & Write" + kDot + "docs"},
      {"rclone:r2eu", "object-read", {}, kAllBuckets, "Object Read" + kDot + "all buckets"},
      {"rclone:r2eu",
       "admin-read",
       {"ignored"},
       {{kAccountRes, "*"}},
       "Admin Read" + kDot + "all buckets"},
  };
  for (const auto& c : cases) {
    auto made = createKey(m_ctx, {c.connection, "t", "", c.access, c.buckets});
    ASSERT_TRUE(made.ok()) << c.connection << " " << c.access << ": " << made.error().message;
    // The owner shows that the account accepted the token. Had the user fallback been taken, wrong
    // resources could hide behind a creation that still succeeded.
    EXPECT_EQ(made->key.owner, "account");
    // The POST is the last request of a creation that worked at the first place, so back() is its
    // body.
    EXPECT_EQ(Json::parse(m_api.requests().back().body)["policies"][0]["resources"], c.resources)
        << c.access;
    EXPECT_EQ(made->key.scope, c.scope);
  }
}

// Cloudflare calls group names cosmetic: a renamed group is still found by its documented id.
TEST_F(R2Keys, PermissionGroupsAreFoundByTheirIds) {
  // Both renames come before the creation, which fetches the groups itself. Neither new name is
  // one r2Scope knows, so matching by name would find nothing.
  m_api.renamePermissionGroup(FakeCloudflare::kItemRead, "Bucket Objects Read");
  m_api.renamePermissionGroup(FakeCloudflare::kItemWrite, "Bucket Objects Write");
  auto made = createKey(m_ctx, {"rclone:r2", "renamed", "", "object-write", {"a"}});
  ASSERT_TRUE(made.ok()) << made.error().message;
  EXPECT_EQ(Json::parse(m_api.requests().back().body)["policies"][0]["permission_groups"],
            Json({{{"id", FakeCloudflare::kItemRead}}, {{"id", FakeCloudflare::kItemWrite}}}));
  EXPECT_EQ(made->key.scope, "Object Read & Write" + kDot + "a");
  // The scope must read the same when it is worked out again from the listed record.
  auto keys = listKeys(m_ctx, "rclone:r2", "");
  ASSERT_TRUE(keys.ok()) << keys.error().message;
  ASSERT_EQ(keys->size(), 1u);
  EXPECT_EQ((*keys)[0].scope, "Object Read & Write" + kDot + "a");
}

// Token lists page by number; every page is read, so tokens past the first 50 show and go.
TEST_F(R2Keys, EveryPageOfTokensIsListed) {
  // 120 tokens at 50 a page make pages of 50, 50 and 20, so the reader must go on past two full
  // pages and stop after the short one.
  for (int i = 0; i < 120; i++) {
    char name[16];
    // Zero padding makes the order of names the order of numbers, so the last one is t119. Each
    // name takes four characters and the terminator, well inside the buffer.
    std::snprintf(name, sizeof name, "t%03d", i);
    m_api.addListedToken({{"id", std::string("id-") + name},
                          {"name", name},
                          {"status", "active"},
                          {"policies", {policy({"Workers R2 Storage Read"}, {kAccountRes})}}},
                         "account");
  }
  auto keys = listKeys(m_ctx, "rclone:r2", "");
  ASSERT_TRUE(keys.ok()) << keys.error().message;
  ASSERT_EQ(keys->size(), 120u);
  EXPECT_EQ(keys->back().name, "t119");
  const std::string a = "GET /accounts/" + m_api.account() + "/tokens?page=";
  // There is no fourth account request, and the user's list is still asked for although it holds
  // nothing.
  EXPECT_EQ(m_api.log(),
            (std::vector<std::string>{a + "1&per_page=50", a + "2&per_page=50", a + "3&per_page=50",
                                      "GET /user/tokens?page=1&per_page=50"}));
  // Deletes a token that was found on the third page, so an id from a later page has to work like
  // one from the first.
  ASSERT_TRUE(deleteKey(m_ctx, {"rclone:r2", keys->back().id, "", "account"}).ok());
  EXPECT_EQ(listKeys(m_ctx, "rclone:r2", "")->size(), 119u);
}

TEST_F(R2Keys, CreationFallsBackToTheUserAndSaysWhatIsMissing) {
  // Name and access are checked before anything is sent, so the log must not have grown after the
  // two failures. A name of blanks and tabs counts as empty.
  size_t before = m_api.log().size();
  EXPECT_EQ(createKey(m_ctx, {"rclone:r2", " \t", "", "admin-read", {}}).error().message,
            "a token needs a name");
  EXPECT_EQ(createKey(m_ctx, {"rclone:r2", "x", "", "root", {}}).error().message,
            "unknown access \"root\"");
  EXPECT_EQ(m_api.log().size(), before);

  // Just the account's POST is refused; its group lookup still works. The fallback is therefore
  // taken after the creation itself fails.
  m_api.refuse("POST /accounts/" + m_api.account() + "/tokens");
  auto made = createKey(m_ctx, {"rclone:r2", "admin", "", "admin-write", {"ignored"}});
  ASSERT_TRUE(made.ok()) << made.error().message;
  EXPECT_EQ(made->key.owner, "user");
  // admin-write sends the storage read group along with the write group, on the account resource,
  // and again without the named bucket.
  EXPECT_EQ(Json::parse(m_api.requests().back().body)["policies"][0],
            Json::parse(R"({"effect":"allow","resources":{")" + kAccountRes +
                        R"(":"*"},"permission_groups":[{"id":")" + FakeCloudflare::kStorageRead +
                        R"("},{"id":")" + FakeCloudflare::kStorageWrite + R"("}]})"));

  // The account's refusal is still in force. The user's side now fails one step earlier, at the
  // group lookup, and that failure must appear in the message just like a refused POST.
  m_api.badGateway("GET /user/tokens/permission_groups");
  auto refused = createKey(m_ctx, {"rclone:r2", "admin", "", "admin-write", {}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message,
            "couldn't create the token (account: cloudflare: Authentication error; user: "
            "cloudflare: HTTP 502). "
            "The Cloudflare API token needs Account API Tokens Edit (or User API Tokens Edit)");
}

TEST_F(R2Keys, TokensAreDeletedWhereTheyLive) {
  // The slash in this id would split the URL path if it were sent as it is.
  m_api.addListedToken({{"id", "acc/1"}, {"name", "a"}, {"policies", Json::array()}}, "account");
  m_api.addListedToken({{"id", "usr1"}, {"name", "u"}, {"policies", Json::array()}}, "user");
  ASSERT_TRUE(deleteKey(m_ctx, {"rclone:r2", "usr1", "", "user"}).ok());
  // An empty owner means the account. The id goes out as acc%2F1, so it stays a single path
  // segment.
  ASSERT_TRUE(deleteKey(m_ctx, {"rclone:r2", "acc/1", "", ""}).ok());
  EXPECT_EQ(m_api.log(),
            (std::vector<std::string>{"DELETE /user/tokens/usr1",
                                      "DELETE /accounts/" + m_api.account() + "/tokens/acc%2F1"}));
  EXPECT_TRUE(m_api.tokens("user").empty());
  // The second delete reaches the API and passes on its answer, so a token already gone is an
  // error and not a silent success.
  auto gone = deleteKey(m_ctx, {"rclone:r2", "usr1", "", "user"});
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().message, "cloudflare: Token not found");
  // The refusal is the same for an id that no longer exists: it concerns the kind of key, not the
  // token.
  EXPECT_EQ(setKeyActive(m_ctx, {"rclone:r2", "usr1", "", "user"}, false).error().message,
            "R2 API tokens can't be switched off and on: delete the token instead");
}

// S3 refuses the bucket (a local stand-in for the R2 endpoint, reached as a proxy): the API makes
// it.
TEST_F(R2Keys, BucketsRefusedByS3AreMadeThroughTheApi) {
  // Answers 403 to every request, so a bucket can come about through the Cloudflare API alone.
  test::FakeHttp s3([](const test::FakeRequest&) {
    return test::FakeReply{
        403, {}, "<Error><Code>AccessDenied</Code><Message>Access Denied</Message></Error>"};
  });
  // The endpoints of r2 and r2eu are plain http, which is what lets http_proxy route their S3
  // requests to this server.
  ScopedEnv proxy{"http_proxy", s3.endpoint()};
  // Keeps requests to servers on this machine off the proxy, or the Cloudflare calls would be
  // answered with the 403 as well.
  ScopedEnv direct{"no_proxy", "127.0.0.1,localhost"};
  ASSERT_TRUE(createBucket(m_ctx, "rclone:r2", " media ", "").ok());
  // S3 is tried first and just once; a denial leads to the API and not to a retry.
  ASSERT_EQ(s3.requests().size(), 1u);
  EXPECT_EQ(s3.requests()[0].method, "PUT");
  EXPECT_EQ(m_api.log(),
            (std::vector<std::string>{"POST /accounts/" + m_api.account() + "/r2/buckets"}));
  EXPECT_EQ(m_api.requests()[0].body, R"({"name":"media"})");
  EXPECT_EQ(m_api.buckets().size(), 1u);
  // The default jurisdiction is expressed by leaving the header out.
  EXPECT_EQ(m_api.requests()[0].header("cf-r2-jurisdiction"), "");

  // An EU connection makes its bucket in the EU jurisdiction.
  ASSERT_TRUE(createBucket(m_ctx, "rclone:r2eu", "media", "").ok());
  EXPECT_EQ(m_api.requests().back().header("cf-r2-jurisdiction"), "eu");
  EXPECT_EQ(m_api.buckets("eu").size(), 1u);
  // Both jurisdictions now hold a "media" without a clash, and the default one still has its
  // single bucket.
  EXPECT_EQ(m_api.buckets().size(), 1u);
  // Its root lists the EU buckets only.
  m_api.addBucket("eu-archive", "2024-05-01T10:00:00.000Z", "eu");
  auto listed = listR2Buckets(m_ctx, "rclone:r2eu");
  // tried tells that the API was asked at all, so an empty list from a skipped call can't pass for
  // a result.
  ASSERT_TRUE(listed.tried && !listed.error) << (listed.error ? listed.error->message : "");
  ASSERT_EQ(listed.entries.size(), 2u);
  // The entries are expected in the order the buckets were made; by name "eu-archive" would come
  // first.
  EXPECT_EQ(listed.entries[0].name, "media");
  EXPECT_EQ(listed.entries[1].name, "eu-archive");
  EXPECT_EQ(m_api.requests().back().header("cf-r2-jurisdiction"), "eu");

  auto twice = createBucket(m_ctx, "rclone:r2", "media", "");
  ASSERT_FALSE(twice.ok());
  // When both ways fail, S3's denial leads and the API's reason follows in brackets, here the one
  // that explains the failure.
  EXPECT_EQ(twice.error().message,
            "Access denied: this connection's key isn't allowed to do this. "
            "(Cloudflare API: cloudflare: The bucket you tried to create already exists)");
}

}  // namespace
}  // namespace vfs::engine
