// Storage administration through `vantrelfs serve` with an rclone.conf remote of type s3 at moto
// (S3 and IAM on one port), and the write order of bucket.update against a small fake.
#include "engine/providers/admin.h"
#include "engine/providers/buckets.h"
#include "engine/providers/keys.h"

#include <fstream>

#include <gtest/gtest.h>

#include "rcfg/storage.h"
#include "s3admin/bucket.h"
#include "s3admin/iam.h"
#include "s3admin/object.h"
#include "testsupport/outside.h"
#include "testsupport/s3peers.h"
#include "testsupport/run.h"
#include "testsupport/serve.h"

namespace vfs::engine {
namespace {

using test::ScopedEnv;
using test::TempDir;

// Opens a client that talks to moto directly, so a test can seed or check state without going
// through the server under test. A failed open isn't handled here: value() is called on the result
// at once.
s3admin::Client motoClient(const std::string& endpoint, const std::string& key = "testing",
                           const std::string& secret = "testing") {
  s3admin::Config cfg;
  cfg.endpoint = endpoint;
  cfg.credentials = {key, secret, ""};
  return s3admin::Client::open(cfg).value();
}

// Gives each test its own moto server, temporary root and serve session. SetUp only checks that
// moto came up; a test has to call start(), or build m_session itself, before its first call().
class AdminMoto : public ::testing::Test {
 protected:
  // Writes an rclone.conf with the single remote "m" pointing at moto, then starts the server on
  // it. The stream is a temporary, so the file is closed and complete before the session reads it.
  // S3 and IAM requests both go to moto's one port. The ASSERT at the end leaves only this
  // function, not the test that called it.
  void start(const std::string& provider, const std::string& key = "k",
             const std::string& secret = "s") {
    std::ofstream(m_root.path() + "/rclone.conf")
        << "[m]\ntype = s3\nprovider = " << provider << "\nendpoint = " << m_moto.endpoint()
        << "\naccess_key_id = " << key << "\nsecret_access_key = " << secret
        << "\nregion = us-east-1\nforce_path_style = true\n";
    m_session = std::make_unique<test::ServeSession>(std::map<std::string, std::string>{
        {"VANTRELFS_ROOT", m_root.path()},
        {"VANTRELFS_CACHE", m_root.path() + "/cache"},
        {"VANTRELFS_NO_KEYCHAIN", "1"},
        {"VANTRELFS_IAM_ENDPOINT", m_moto.endpoint()},
        {"VANTRELFS_RCLONE_CONFIG", m_root.path() + "/rclone.conf"}});
    ASSERT_TRUE(m_session->started());
  }
  // Fills in "rclone:m" when the test names no connection, which also works for empty params, and
  // gives every request a fresh id.
  Json call(const std::string& method, Json params) {
    if (!params.contains("connection")) params["connection"] = "rclone:m";
    return m_session->request(++m_nextId, method, params);
  }
  // The error text of a reply; the tests compare it with "" to mean success.
  static std::string error(const Json& reply) { return test::replyError(reply); }

  void SetUp() override { ASSERT_EQ(m_moto.error(), ""); }

  test::MotoServer m_moto;
  TempDir m_root;
  std::unique_ptr<test::ServeSession> m_session;
  int64_t m_nextId = 0;
  Context m_ctx;
};

// Follows one bucket from creation to purge, so the steps depend on each other: later ones need
// the bucket, its CORS rule and the object left by earlier ones.
TEST_F(AdminMoto, BucketsAreCreatedTrimmedConfiguredAndPurged) {
  start("Other");
  ASSERT_EQ(error(call("bucket.create", {{"bucket", "  shelf  "}})), "");
  EXPECT_EQ(error(call("bucket.create", {{"bucket", "a/b"}})),
            "a bucket needs a name without slashes");
  // Asks moto itself whether "shelf" exists, which shows that the spaces around the name were
  // dropped before the request and not merely in the reply.
  auto s3 = motoClient(m_moto.endpoint());
  ASSERT_TRUE(s3admin::headBucket(m_ctx, s3, "shelf").ok());

  Json rule = {{"allowedOrigins", {"https://app.example"}},
               {"allowedMethods", {"GET", "PUT"}},
               {"maxAgeSeconds", 600}};
  Json updated = call("bucket.update", {{"path", "shelf"}, {"cors", {rule}}});
  ASSERT_EQ(error(updated), "");
  // The trailing slash is deliberate: "shelf/" has to resolve to the same bucket as "shelf".
  Json got = call("bucket.get", {{"path", "shelf/"}});
  ASSERT_EQ(error(got), "");
  EXPECT_EQ(got["result"]["bucket"], "shelf");
  EXPECT_EQ(got["result"]["cors"], Json::array({rule}));
  // An update answers with the settings read back afterwards, so its reply must equal a separate
  // get.
  EXPECT_EQ(updated["result"], got["result"]);

  // A rule without an action is refused before anything is sent, and the policy after it stays
  // unwritten.
  Json idle = {{"enabled", true}, {"prefix", "logs/"}};
  // The second rule has no id, so the message names it by its position counted from one, "rule-2".
  // The first rule is valid and must not be written on its own either.
  Json refused =
      call("bucket.update",
           {{"path", "shelf"},
            {"lifecycle", {{{"id", "a"}, {"enabled", true}, {"expirationDays", 3}}, idle}},
            {"policy", R"({"Version":"2012-10-17","Statement":[]})"}});
  EXPECT_EQ(error(refused),
            "lifecycle: rule \"rule-2\" doesn't do anything: set an expiration, a transition or a "
            "multipart cleanup");
  // Lifecycle and policy must both still be empty: the update stops at the lifecycle error and
  // never gets to the policy.
  got = call("bucket.get", {{"path", "shelf"}});
  EXPECT_EQ(got["result"]["lifecycle"], Json::array());
  EXPECT_EQ(got["result"]["policy"], "");
  EXPECT_EQ(error(call("bucket.get", {{"path", ""}})), "choose a bucket");

  // A key with spaces and "#" keeps its bytes and takes the new headers and metadata.
  const std::string key = "docs/a b#1.txt";
  ASSERT_TRUE(
      s3admin::putObject(m_ctx, s3, "shelf", key, "hello", {{"Content-Type", "text/plain"}}).ok());
  // The spaces around "no-cache" are there to be trimmed; the read below expects the bare value.
  Json meta = {{"contentType", "application/json"},
               {"cacheControl", " no-cache "},
               {"metadata", {{"owner", "ann"}}}};
  Json set = call("object.setMeta", {{"path", "shelf/" + key}, {"meta", meta}});
  ASSERT_EQ(error(set), "");
  Json read = call("object.meta", {{"path", "shelf/" + key}});
  ASSERT_EQ(error(read), "");
  EXPECT_EQ(read["result"]["contentType"], "application/json");
  EXPECT_EQ(read["result"]["cacheControl"], "no-cache");
  EXPECT_EQ(read["result"]["metadata"], Json({{"owner", "ann"}}));
  // The size is that of "hello", five bytes, so replacing the metadata must not have replaced the
  // content. The body is fetched below to confirm it.
  EXPECT_EQ(read["result"]["size"], 5);
  EXPECT_EQ(set["result"], read["result"]);
  auto body = s3admin::getObject(m_ctx, s3, "shelf", key);
  ASSERT_TRUE(body.ok());
  EXPECT_EQ(*body, "hello");
  // "shelf/" names a bucket but leaves the key empty, and object metadata needs a key.
  EXPECT_EQ(error(call("object.meta", {{"path", "shelf/"}})), "choose a file");

  // Deletion: a non-empty bucket stays without force and goes with it.
  EXPECT_NE(error(call("bucket.delete", {{"bucket", "shelf"}})), "");
  // The slash is refused by deleteBucket's own name check, before any storage call is made.
  EXPECT_EQ(error(call("bucket.delete", {{"bucket", "a/b"}})), "not a bucket: \"a/b\"");
  ASSERT_EQ(error(call("bucket.delete", {{"bucket", "shelf"}, {"force", true}})), "");
  // Checks with moto directly that the bucket itself is gone, not just its objects.
  auto gone = s3admin::headBucket(m_ctx, s3, "shelf");
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().status, 404);
}

// A forced delete of a bucket that keeps versions removes its old versions, delete markers and
// unfinished uploads too, then the bucket; boto3 no longer finds it.
// A new bucket's name follows S3's rules; any other is refused before a request goes out, by
// "bucket.create" and by "mkdir" at the root alike (the service would keep "My%20Photos").
TEST_F(AdminMoto, BucketNamesOutsideS3sRulesAreRefusedBeforeAnythingIsSent) {
  start("Other");
  const std::string chars = "lower-case letters, digits, dots and hyphens";
  // Each refused name pairs with the reason expected at the end of the message. Both sides of the
  // length limit appear, with 2 and 64 characters, and "caf\xc3\xa9s" is a name with a non-ASCII
  // letter in UTF-8.
  struct Case {
    std::string name, why;
  } refused[] = {
      {"My Photos", "a bucket name holds only " + chars},
      {"Photos", "a bucket name holds only " + chars},
      {"caf\xc3\xa9s", "a bucket name holds only " + chars},
      {"a_b", "a bucket name holds only " + chars},
      {"ab", "a bucket name has 3 to 63 characters"},
      {std::string(64, 'a'), "a bucket name has 3 to 63 characters"},
      {"-photos", "a bucket name starts and ends with a letter or a digit"},
      {"photos.", "a bucket name starts and ends with a letter or a digit"},
      {"192.168.5.4", "a bucket name can't be an IP address"},
  };
  // Both ways of making a bucket must give the same message, since mkdir at the root creates a
  // bucket too.
  for (const auto& c : refused) {
    std::string want = "can't create the bucket \"" + c.name + "\": " + c.why;
    EXPECT_EQ(error(call("bucket.create", {{"bucket", c.name}})), want);
    EXPECT_EQ(error(call("mkdir", {{"path", c.name}})), want);
  }
  // These names sit just inside the rules: 63 characters is the longest allowed and "a1b" the
  // shortest, and "192.168.5.4.5" has five groups, so it isn't an IP address.
  for (const std::string& good :
       std::vector<std::string>{"my-photos.2026", std::string(63, 'b'), "a1b", "192.168.5.4.5"})
    EXPECT_EQ(error(call("bucket.create", {{"bucket", good}})), "") << good;
  // A leading digit is allowed, and this name goes through mkdir to show that a good name succeeds
  // there as well.
  EXPECT_EQ(error(call("mkdir", {{"path", "9lives"}})), "");
  // Lists what the service really holds. Exactly the five accepted names may appear, so a refused
  // name that had still been sent would show up here, even under an encoded spelling.
  Json buckets =
      test::boto3(m_moto.endpoint(),
                  "print(json.dumps(sorted(b['Name'] for b in s3.list_buckets()['Buckets'])))");
  EXPECT_EQ(buckets,
            Json::array({"192.168.5.4.5", "9lives", "a1b", std::string(63, 'b'), "my-photos.2026"}))
      << buckets.dump();
}

// Covers the branch of deleteBucket that clears versions before the purge. A purge alone would
// only put delete markers over the current objects, and S3 doesn't delete a bucket that still
// holds versions.
TEST_F(AdminMoto, AForcedDeleteOfAVersionedBucketRemovesEverything) {
  start("Other");
  // Seeds each kind of leftover: two versions of doc.txt, one version of gone.txt under a delete
  // marker, and a multipart upload that was never completed.
  Json seeded = test::boto3(m_moto.endpoint(), R"(
s3.create_bucket(Bucket='history')
s3.put_bucket_versioning(Bucket='history', VersioningConfiguration={'Status': 'Enabled'})
for body in [b'1', b'2']:
    s3.put_object(Bucket='history', Key='doc.txt', Body=body)
s3.put_object(Bucket='history', Key='gone.txt', Body=b'x')
s3.delete_object(Bucket='history', Key='gone.txt')
s3.create_multipart_upload(Bucket='history', Key='half.bin')
print(json.dumps(True)))");
  // The script prints true as its last step, so this also shows that all the seeding calls before
  // it went through.
  ASSERT_EQ(seeded, Json(true)) << seeded.dump();
  ASSERT_EQ(error(call("bucket.delete", {{"bucket", "history"}, {"force", true}})), "");
  Json buckets = test::boto3(
      m_moto.endpoint(), "print(json.dumps([b['Name'] for b in s3.list_buckets()['Buckets']]))");
  EXPECT_EQ(buckets, Json::array()) << buckets.dump();
}

// Runs the key methods against moto's IAM, from creating a key to deleting it, on a connection
// whose own key belongs to the user "me".
TEST_F(AdminMoto, IamKeysOfAnAwsConnection) {
  // This variable is for the IamClient opened in the test process; start() passes the same
  // endpoint to the server separately.
  ScopedEnv endpoint{"VANTRELFS_IAM_ENDPOINT", m_moto.endpoint()};
  auto iam = s3admin::IamClient::open({.credentials = {"testing", "testing", ""}});
  ASSERT_TRUE(iam.ok());
  // The users are created out of alphabetical order, so the sorted list expected later can't come
  // from creation order.
  for (const char* u : {"zoe", "me", "adam"}) {
    auto made = iam->call(m_ctx, "CreateUser", {{"UserName", u}});
    ASSERT_TRUE(made.ok()) << made.error().text();
  }
  auto mine = iam->createAccessKey(m_ctx, "me");
  ASSERT_TRUE(mine.ok());
  // The server gets the key of "me", which makes that user the connection's own in the calls
  // below.
  start("AWS", mine->key.id, mine->secret);

  Json info = call("admin.info", {});
  EXPECT_EQ(info["result"], Json({{"provider", "aws"},
                                  {"keys", "iam"},
                                  {"region", "us-east-1"},
                                  {"currentKey", mine->key.id}}));
  // The own user leads and the others follow sorted by name; plain sorting would have put "adam"
  // first.
  EXPECT_EQ(call("keys.users", {})["result"], Json({"me", "adam", "zoe"}));

  // The spaces around the user are trimmed, and the key's name is expected to be the user's name.
  Json made = call("keys.create", {{"user", " adam "}});
  ASSERT_EQ(error(made), "");
  std::string id = made["result"]["id"];
  EXPECT_EQ(made["result"]["name"], "adam");
  EXPECT_EQ(made["result"]["user"], "adam");
  EXPECT_EQ(made["result"]["status"], "active");
  EXPECT_FALSE(made["result"]["secret"].get<std::string>().empty());

  // Deactivating must show up in the next listing while the key stays there; only keys.delete
  // below removes it.
  ASSERT_EQ(error(call("keys.setActive", {{"id", id}, {"user", "adam"}, {"active", false}})), "");
  Json listed = call("keys.list", {{"user", "adam"}});
  ASSERT_EQ(error(listed), "");
  ASSERT_EQ(listed["result"].size(), 1u);
  EXPECT_EQ(listed["result"][0]["id"], id);
  EXPECT_EQ(listed["result"][0]["status"], "inactive");
  EXPECT_FALSE(listed["result"][0].contains("secret"));  // answered once, by keys.create only

  ASSERT_EQ(error(call("keys.delete", {{"id", id}, {"user", "adam"}})), "");
  EXPECT_EQ(call("keys.list", {{"user", "adam"}})["result"], Json::array());
  // The connection's own user when none is named.
  Json own = call("keys.list", {});
  // Exactly one key is left to find: the one created for "me" at the start, as the key made for
  // "adam" was another user's.
  ASSERT_EQ(own["result"].size(), 1u);
  EXPECT_EQ(own["result"][0]["id"], mine->key.id);
}

// Uses two remotes, so it writes its own configuration instead of calling start(). Key management
// must be turned down with a note that depends on the provider.
TEST_F(AdminMoto, OtherProvidersGetTheirNoteAndNothingGoesToIam) {
  // Answers 500 to everything and records what arrives. It serves as the IAM endpoint and as the
  // endpoint of remote "r", so a stray request to either would be recorded.
  test::FakeHttp iam([](const test::FakeRequest&) { return test::FakeReply{500, {}, ""}; });
  std::ofstream(m_root.path() + "/rclone.conf")
      << "[m]\ntype = s3\nprovider = Ceph\nendpoint = " << m_moto.endpoint()
      << "\naccess_key_id = k\nsecret_access_key = s\n"
      << "[r]\ntype = s3\nprovider = Cloudflare\naccess_key_id = rk\n"
      << "secret_access_key = rs\nendpoint = " << iam.endpoint() << "\n";
  m_session = std::make_unique<test::ServeSession>(std::map<std::string, std::string>{
      {"VANTRELFS_ROOT", m_root.path()},
      {"VANTRELFS_NO_KEYCHAIN", "1"},
      {"VANTRELFS_IAM_ENDPOINT", iam.endpoint()},
      {"VANTRELFS_RCLONE_CONFIG", m_root.path() + "/rclone.conf"}});
  const std::string note = "This service's access keys are managed in its own console.";
  // Ceph is reported as plain "s3", with empty keys and a note in their place. No region is
  // expected, as the remote sets none.
  EXPECT_EQ(call("admin.info", {})["result"],
            Json({{"provider", "s3"}, {"keys", ""}, {"keysNote", note}, {"currentKey", "k"}}));
  // All five methods get the same parameters; the note must come back whichever fields a method
  // would need.
  for (const char* m : {"keys.users", "keys.list", "keys.create", "keys.setActive", "keys.delete"})
    EXPECT_EQ(error(call(m, {{"id", "AKIAX"}})), note) << m;
  const std::string r2 =
      "Add a Cloudflare API token to this connection to manage R2 API tokens. It needs Account "
      "API Tokens Read and Edit (or User API Tokens for tokens you own).";
  EXPECT_EQ(call("admin.info", {{"connection", "rclone:r"}})["result"],
            Json({{"provider", "r2"}, {"keys", ""}, {"keysNote", r2}, {"currentKey", "rk"}}));
  for (const char* m : {"keys.users", "keys.list", "keys.create", "keys.setActive", "keys.delete"})
    EXPECT_EQ(error(call(m, {{"connection", "rclone:r"}, {"id", "AKIAX"}})), r2) << m;
  // A connection that isn't S3 gets an error here instead of an info object with a note.
  EXPECT_EQ(error(call("admin.info", {{"connection", "local"}})),
            "buckets and keys are for S3 connections");
  // The real point of the test: the refusals are decided from the configuration alone, without a
  // single request to the fake.
  EXPECT_TRUE(iam.requests().empty());
}

// bucket.update writes CORS, lifecycle, policy, versioning in that order and stops at the first
// failure.
TEST(AdminUpdate, WritesInOrderAndStopsAtTheFirstFailure) {
  // Only the policy write is refused. Everything else succeeds with an empty body, and the region
  // header is there for the HEAD request.
  test::FakeHttp fake([](const test::FakeRequest& r) {
    if (r.method == "PUT" && r.target.find("?policy") != std::string::npos)
      return test::FakeReply{
          403, {}, "<Error><Code>AccessDenied</Code><Message>Access Denied</Message></Error>"};
    return test::FakeReply{200, {{"x-amz-bucket-region", "us-east-1"}}, ""};
  });
  TempDir root;
  ScopedEnv rootEnv{"VANTRELFS_ROOT", root.path()};
  ScopedEnv noKeyring{"VANTRELFS_NO_KEYCHAIN", "1"};
  std::string conf = root.path() + "/rclone.conf";
  std::ofstream(conf) << "[f]\ntype = s3\nprovider = Other\nendpoint = " << fake.endpoint()
                      << "\naccess_key_id = k\nsecret_access_key = s\n";
  // updateBucket runs inside the test process here, with no server to load the file, so the
  // configuration has to be installed and reloaded by hand.
  rcfg::install(conf);
  ASSERT_TRUE(rcfg::reload().ok());

  s3admin::BucketUpdate u;
  u.connection = "rclone:f";
  // The slashes on both sides must be stripped, giving bucket "b" in the request targets below.
  u.path = "/b/";
  u.cors = std::vector<s3admin::CORSRule>{{"", {"*"}, {"GET"}, {}, {}, 0}};
  // An empty list is not the same as an unset field: it asks for the rules to be removed, which is
  // why a DELETE is expected and not a PUT.
  u.lifecycle = std::vector<s3admin::LifecycleRule>{};
  u.policy = "{}";
  // Set although it is never written: it comes after the policy, so a request for it would show
  // that the update went on past the failure.
  u.versioning = true;
  auto r = updateBucket(Context(), u);
  ASSERT_FALSE(r.ok());
  // The prefix names the part that failed, which tells the caller that the parts before it are
  // already in place.
  EXPECT_EQ(r.error().message, "policy: access denied for these credentials");
  std::vector<std::string> seen;
  for (const auto& q : fake.requests()) seen.push_back(q.method + " " + q.target);
  // The list ends at the refused policy: no versioning write follows, and the settings aren't read
  // back. The CORS and lifecycle changes stay, as nothing is rolled back.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "HEAD /b", "PUT /b?cors=", "DELETE /b?lifecycle=", "PUT /b?policy="}));
}

// keys.users against a fake IAM: pages followed by Marker, the own user first, and what a refused
// listing leaves.
TEST(AdminIam, UsersArePagedAndTheOwnUserLeads) {
  // ownKnown says whether GetUser answers, listRefused whether ListUsers is denied; want and error
  // are the expected outcome, and an empty error means success.
  struct Case {
    bool ownKnown;
    bool listRefused;
    std::vector<std::string> want;
    std::string error;
  };
  // The pages yield cy, me, bob and then ann. With a known own user that becomes me, ann, bob, cy;
  // without one it is simply sorted. A refused listing still leaves the own user if it is known,
  // and is an error only when both calls fail.
  const std::vector<Case> cases = {
      {true, false, {"me", "ann", "bob", "cy"}, ""},
      {true, true, {"me"}, ""},
      {false, false, {"ann", "bob", "cy", "me"}, ""},
      {false, true, {}, "Access denied: this connection's key isn't allowed to do this."},
  };
  const std::string refusal =
      "<ErrorResponse><Error><Code>AccessDenied</Code><Message>not "
      "allowed</Message></Error></ErrorResponse>";
  for (const auto& c : cases) {
    test::FakeHttp fake([&](const test::FakeRequest& r) {
      // Builds one ListUsers page from a string with a letter per user, where any letter but a, b
      // or c stands for "me". A non-empty marker also marks the page as truncated, so the client
      // has to ask for the next one.
      auto users = [](const std::string& names, const std::string& more) {
        std::string x = "<ListUsersResponse><ListUsersResult><Users>";
        for (char n : names)
          x += std::string("<member><UserName>") +
               (n == 'a'   ? "ann"
                : n == 'b' ? "bob"
                : n == 'c' ? "cy"
                           : "me") +
               "</UserName></member>";
        x += "</Users><IsTruncated>" + std::string(more.empty() ? "false" : "true") +
             "</IsTruncated>";
        if (!more.empty()) x += "<Marker>" + more + "</Marker>";
        return test::FakeReply{200, {}, x + "</ListUsersResult></ListUsersResponse>"};
      };
      // The action has to open the form body, and the "&" keeps longer action names from matching.
      if (r.body.find("Action=GetUser&") == 0)
        return c.ownKnown ? test::FakeReply{200,
                                            {},
                                            "<GetUserResponse><GetUserResult><User><UserName>me</"
                                            "UserName></User></GetUserResult></GetUserResponse>"}
                          : test::FakeReply{403, {}, refusal};
      if (c.listRefused) return test::FakeReply{403, {}, refusal};
      // The marker "p/2" contains a slash so that its encoding is tested: only "p%2F2" gets the
      // second page, and a marker sent any other way would get the first page again.
      if (r.body.find("Marker=p%2F2") != std::string::npos) return users("a", "");
      return users("cmb", "p/2");
    });
    TempDir root;
    ScopedEnv rootEnv{"VANTRELFS_ROOT", root.path()};
    ScopedEnv noKeyring{"VANTRELFS_NO_KEYCHAIN", "1"};
    ScopedEnv iamEnv{"VANTRELFS_IAM_ENDPOINT", fake.endpoint()};
    std::string conf = root.path() + "/rclone.conf";
    std::ofstream(conf)
        << "[a]\ntype = s3\nprovider = aws\naccess_key_id = AKIAME\nsecret_access_key = s\n";
    rcfg::install(conf);
    ASSERT_TRUE(rcfg::reload().ok());
    auto users = iamUsers(Context(), "rclone:a");
    if (c.error.empty()) {
      ASSERT_TRUE(users.ok()) << users.error().message;
      EXPECT_EQ(*users, c.want);
    } else {
      ASSERT_FALSE(users.ok());
      EXPECT_EQ(users.error().message, c.error);
    }
    auto seen = fake.requests();
    ASSERT_FALSE(seen.empty());
    // The request must be signed with the connection's own key and for us-east-1, though the
    // remote sets no region.
    EXPECT_NE(seen[0].header("authorization").find("Credential=AKIAME/"), std::string::npos);
    EXPECT_NE(seen[0].header("authorization").find("/us-east-1/iam/aws4_request"),
              std::string::npos);
  }
}

// bucket.create: where AWS gets a location constraint and a signing region, and how a refusal
// reads.
TEST(AdminCreate, AwsBucketsGoToTheRequestedOrTheConnectionsRegion) {
  // connRegion is the region in the remote's configuration and requested the one passed to
  // createBucket; signedFor is the region expected in the signature.
  struct Case {
    std::string provider, connRegion, requested;
    std::string constraint;  // empty: no body
    std::string signedFor;
  };
  // On AWS a requested region wins and the connection's region is the fallback; us-east-1 is
  // signed for but sent without a constraint. The lower-case "aws" must count as AWS too. For any
  // other provider the request is ignored: "Other" with ap-south-1 is still signed for eu-west-1
  // and has no body.
  const std::vector<Case> cases = {
      {"AWS", "eu-west-1", "", "eu-west-1", "eu-west-1"},
      {"aws", "us-east-1", "", "", "us-east-1"},
      {"AWS", "", "ap-south-1", "ap-south-1", "ap-south-1"},
      {"Other", "eu-west-1", "ap-south-1", "", "eu-west-1"},
  };
  for (const auto& c : cases) {
    test::FakeHttp fake([](const test::FakeRequest&) { return test::FakeReply{200, {}, ""}; });
    TempDir root;
    ScopedEnv rootEnv{"VANTRELFS_ROOT", root.path()};
    ScopedEnv noKeyring{"VANTRELFS_NO_KEYCHAIN", "1"};
    std::string conf = root.path() + "/rclone.conf";
    std::ofstream(conf) << "[a]\ntype = s3\nprovider = " << c.provider
                        << "\nregion = " << c.connRegion << "\nendpoint = " << fake.endpoint()
                        << "\naccess_key_id = k\nsecret_access_key = s\n";
    rcfg::install(conf);
    ASSERT_TRUE(rcfg::reload().ok());
    // The leading space and the trailing tab must be gone from the request target checked below.
    auto made = createBucket(Context(), "rclone:a", " new-one\t", c.requested);
    ASSERT_TRUE(made.ok()) << made.error().message;
    auto seen = fake.requests();
    // Creation takes exactly one request, so no region lookup or existence check may come before
    // the PUT.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method + " " + seen[0].target, "PUT /new-one");
    if (c.constraint.empty()) {
      EXPECT_EQ(seen[0].body, "") << c.provider << " " << c.requested;
    } else {
      EXPECT_NE(seen[0].body.find("<LocationConstraint>" + c.constraint + "</LocationConstraint>"),
                std::string::npos)
          << seen[0].body;
    }
    // The region is part of the credential scope in the Authorization header, so looking for it
    // there shows which region was signed for.
    EXPECT_NE(seen[0].header("authorization").find("/" + c.signedFor + "/s3/aws4_request"),
              std::string::npos)
        << seen[0].header("authorization");
  }

  // The second half checks how a refusal reads. The provider is "Other", so createBucket doesn't
  // try the Cloudflare API after the 403 and returns the S3 error alone.
  test::FakeHttp refusing([](const test::FakeRequest&) {
    return test::FakeReply{
        403, {}, "<Error><Code>AccessDenied</Code><Message>Access Denied</Message></Error>"};
  });
  TempDir root;
  ScopedEnv rootEnv{"VANTRELFS_ROOT", root.path()};
  std::string conf = root.path() + "/rclone.conf";
  std::ofstream(conf) << "[a]\ntype = s3\nprovider = Other\nendpoint = " << refusing.endpoint()
                      << "\naccess_key_id = k\nsecret_access_key = s\n";
  rcfg::install(conf);
  ASSERT_TRUE(rcfg::reload().ok());
  auto refused = createBucket(Context(), "rclone:a", "bkt", "");
  ASSERT_FALSE(refused.ok());
  // The service's own "Access Denied" is replaced by a sentence that tells the user the key lacks
  // the right.
  EXPECT_EQ(refused.error().message,
            "Access denied: this connection's key isn't allowed to do this.");
}

}  // namespace
}  // namespace vfs::engine
