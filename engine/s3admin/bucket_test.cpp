/*
 * Runs the bucket-settings calls against a Moto server, an emulation of AWS, and compares what
 * they write with what comes back. The fixture's base class supplies the context, the client and
 * the server, and the tests work mainly on the bucket "settings". The usual path is to write one
 * part, read all of them with readSettings and compare the result. Where the reader under test
 * can't be its own judge, boto3 seeds the bucket and reads it back independently. Refusals are
 * checked twice: by their exact message and by the stored rules staying as they were.
 */
#include "s3admin/bucket.h"

#include <functional>

#include <gtest/gtest.h>

#include "testsupport/motobucket.h"
#include "testsupport/outside.h"

namespace vfs::s3admin {
namespace {

class BucketMoto : public test::MotoBucketTest {
 protected:
  BucketMoto() : MotoBucketTest("settings") {}
};

// The comparison is with the whole compact text, so a renamed, reordered or added field fails it
// too, as would an error reported for a part that merely isn't set.
TEST_F(BucketMoto, AFreshBucketAnswersEmptySettingsWithoutErrors) {
  BucketSettings s = readSettings(ctx, client, "settings");
  EXPECT_EQ(
      dumpCompact(toJson(s)),
      R"({"bucket":"settings","region":"us-east-1","cors":[],"lifecycle":[],"policy":"","versioning":"")"
      R"(,"stamps":{"cors":"none","lifecycle":"none","policy":"none"}})");
}

TEST_F(BucketMoto, EachPartIsWrittenReadBackAndRemoved) {
  // The second rule leaves its name, both header lists and the age empty, and must read back that
  // way: unlike a lifecycle rule, an unnamed CORS rule gets no generated name.
  std::vector<CORSRule> cors = {
      {"web",
       {"https://a.example", "https://b.example"},
       {"GET", "PUT"},
       {"Authorization"},
       {"ETag"},
       3600},
      {"", {"*"}, {"HEAD"}, {}, {}, 0},
  };
  ASSERT_TRUE(writeCORS(ctx, client, "settings", cors).ok());
  // Each rule sets different numbers, so a value stored in the wrong field shows up in the
  // comparison. The second is also disabled and unnamed, at index 1, which is why it reads back as
  // "rule-2".
  std::vector<LifecycleRule> lifecycle = {
      {"logs", true, "logs/", 30, 0, 0, 0, ""},
      {"", false, "", 0, 7, 3, 0, ""},
      {"cold", true, "archive/", 0, 0, 0, 90, "GLACIER"},
  };
  auto put = writeLifecycle(ctx, client, "settings", lifecycle);
  ASSERT_TRUE(put.ok()) << put.error().message;
  const std::string policy =
      R"({"Version":"2012-10-17","Statement":[{"Effect":"Allow","Principal":"*","Action":"s3:GetObject","Resource":"arn:aws:s3:::settings/*"}]})";
  ASSERT_TRUE(writePolicy(ctx, client, "settings", policy).ok());
  ASSERT_TRUE(writeVersioning(ctx, client, "settings", true).ok());

  BucketSettings s = readSettings(ctx, client, "settings");
  EXPECT_TRUE(s.errors.empty()) << dumpCompact(toJson(s));
  EXPECT_EQ(s.cors, cors);
  lifecycle[1].id = "rule-2";  // generated from its place in the list
  // Reading fills in identity, which the rules written above leave empty. It is checked for
  // presence, then cleared so that whole rules can be compared.
  for (auto& r : s.lifecycle) {
    EXPECT_FALSE(r.identity.empty());
    r.identity.clear();
  }
  EXPECT_EQ(s.lifecycle, lifecycle);
  // Parsed values are compared, since the same policy may come back with other spacing.
  EXPECT_EQ(parseJson(s.policy).value(), parseJson(policy).value());
  EXPECT_EQ(s.versioning, "Enabled");

  // S3 has no way back to "never versioned": switching versioning off suspends it, so the final
  // text says "Suspended" where a fresh bucket has an empty value.
  ASSERT_TRUE(writeVersioning(ctx, client, "settings", false).ok());
  ASSERT_TRUE(writeCORS(ctx, client, "settings", {}).ok());
  ASSERT_TRUE(writeLifecycle(ctx, client, "settings", {}).ok());
  ASSERT_TRUE(writePolicy(ctx, client, "settings", " \n\t ").ok());  // blanks delete the policy
  s = readSettings(ctx, client, "settings");
  EXPECT_EQ(
      dumpCompact(toJson(s)),
      R"({"bucket":"settings","region":"us-east-1","cors":[],"lifecycle":[],"policy":"","versioning":"Suspended")"
      R"(,"stamps":{"cors":"none","lifecycle":"none","policy":"none"}})");
}

TEST_F(BucketMoto, InvalidRulesAreRefusedBeforeAnythingIsSent) {
  // This valid rule is stored first so that the end of the test can tell a refused write from one
  // that replaced or cleared the rules.
  std::vector<CORSRule> kept = {{"", {"*"}, {"GET"}, {}, {}, 0}};
  ASSERT_TRUE(writeCORS(ctx, client, "settings", kept).ok());
  struct Case {
    std::vector<CORSRule> cors;
    std::vector<LifecycleRule> lifecycle;
    std::string message;
  };
  // Each case fills just one of the two lists. In the third, rules "a" and "b" each do something
  // and only the last does nothing; being unnamed at index 2, it is reported as "rule-3".
  const std::vector<Case> cases = {
      {{{"", {}, {"GET"}, {}, {}, 0}},
       {},
       "every CORS rule needs at least one origin and one method"},
      {{{"", {"*"}, {}, {}, {}, 0}},
       {},
       "every CORS rule needs at least one origin and one method"},
      {{},
       {{"a", true, "", 1, 0, 0, 0, ""},
        {"b", true, "", 0, 0, 1, 0, ""},
        {"", true, "x/", 0, 0, 0, 0, ""}},
       "rule \"rule-3\" doesn't do anything: set an expiration, a transition or a multipart "
       "cleanup"},
      {{},
       {{"only-days", true, "", 0, 0, 0, 30, ""}},  // a transition needs its storage class
       "rule \"only-days\" doesn't do anything: set an expiration, a transition or a multipart "
       "cleanup"},
  };
  for (const auto& c : cases) {
    // A case with CORS rules goes to writeCORS, any other to writeLifecycle.
    Status st = c.cors.empty() ? writeLifecycle(ctx, client, "settings", c.lifecycle)
                               : writeCORS(ctx, client, "settings", c.cors);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message, c.message);
  }
  BucketSettings s = readSettings(ctx, client, "settings");
  EXPECT_EQ(s.cors, kept);
  EXPECT_TRUE(s.lifecycle.empty());
  EXPECT_TRUE(s.errors.empty());
}

// Rules set by another client with parts a LifecycleRule can't hold (tags, dates, size filters)
// survive an edit of the other rules; an edit of such a rule is refused by name. Judged by boto3.
TEST_F(BucketMoto, RulesTheEditorCantHoldAreKeptAsTheyAre) {
  const std::string endpoint = moto.endpoint();
  // Four of the five rules hold a part the editor can't express; "plain" at index 3 is the
  // ordinary one. The last has no ID, so messages must name it by its place.
  Json seeded = test::boto3(endpoint, R"(
s3.put_bucket_lifecycle_configuration(Bucket='settings', LifecycleConfiguration={'Rules': [
  {'ID': 'tags', 'Status': 'Enabled', 'Filter': {'Tag': {'Key': 'tmp', 'Value': 'yes'}}, 'Expiration': {'Days': 3}},
  {'ID': 'both', 'Status': 'Enabled', 'Filter': {'And': {'Prefix': 'logs/', 'Tags': [{'Key': 'a', 'Value': 'b'}]}},
   'Expiration': {'Days': 5}},
  {'ID': 'date', 'Status': 'Enabled', 'Filter': {'Prefix': 'old/'}, 'Expiration': {'Date': '2030-01-01T00:00:00Z'}},
  {'ID': 'plain', 'Status': 'Enabled', 'Filter': {'Prefix': 'p/'}, 'Expiration': {'Days': 7}},
  {'Status': 'Enabled', 'Filter': {'Tag': {'Key': 'x', 'Value': 'y'}}, 'Expiration': {'Days': 9}},
]})
print(json.dumps(True)))");
  ASSERT_EQ(seeded, Json(true)) << seeded.dump();
  // default=str turns the date, which boto3 returns as a datetime object, into text that JSON can
  // carry.
  const std::string readBack = R"(
rules = s3.get_bucket_lifecycle_configuration(Bucket='settings')['Rules']
print(json.dumps([{'id': r.get('ID', ''), 'filter': r.get('Filter'), 'expiration': r.get('Expiration')} for r in rules],
                 default=str)))";
  Json before = test::boto3(endpoint, readBack);
  ASSERT_TRUE(before.is_array()) << before.dump();

  std::vector<LifecycleRule> rules = readSettings(ctx, client, "settings").lifecycle;
  ASSERT_EQ(rules.size(), 5u);
  ASSERT_EQ(rules[3].id, "plain");
  // Only "plain" changes, from 7 days to 10, yet the whole list is written back, so the other four
  // have to survive the trip through LifecycleRule.
  rules[3].expirationDays = 10;
  Status st = writeLifecycle(ctx, client, "settings", rules);
  ASSERT_TRUE(st.ok()) << st.error().message;
  Json after = test::boto3(endpoint, readBack);
  Json want = before;
  want[3]["expiration"]["Days"] = 10;
  EXPECT_EQ(after, want);

  struct Case {
    size_t rule;
    std::function<void(LifecycleRule&)> edit;
    std::string message;
  };
  const std::string tail =
      ", which can't be edited here: change only its name or whether it's enabled, or remove it";
  // The numbers are indexes into the seeded list. Index 4 is the rule seeded without an ID, hence
  // "rule-5".
  const std::vector<Case> cases = {
      {0, [](LifecycleRule& r) { r.expirationDays = 30; },
       "rule \"tags\" uses a tag filter" + tail},
      {1, [](LifecycleRule& r) { r.prefix = "other/"; }, "rule \"both\" uses a tag filter" + tail},
      {2, [](LifecycleRule& r) { r.expirationDays = 4; },
       "rule \"date\" uses an expiration date" + tail},
      {4, [](LifecycleRule& r) { r.expirationDays = 1; },
       "rule \"rule-5\" uses a tag filter" + tail},
  };
  for (const auto& c : cases) {
    // The rules are read afresh for each case, so an edit refused earlier can't be the reason for
    // a later refusal.
    std::vector<LifecycleRule> edited = readSettings(ctx, client, "settings").lifecycle;
    c.edit(edited[c.rule]);
    Status refused = writeLifecycle(ctx, client, "settings", edited);
    ASSERT_FALSE(refused.ok()) << c.message;
    EXPECT_EQ(refused.error().message, c.message);
  }
  EXPECT_EQ(test::boto3(endpoint, readBack), want);

  // Removing such a rule is an edit the list can express.
  rules = readSettings(ctx, client, "settings").lifecycle;
  // Both lists lose "tags" at index 0. The remaining rules move up one place and must still match
  // what was stored for them.
  rules.erase(rules.begin());
  ASSERT_TRUE(writeLifecycle(ctx, client, "settings", rules).ok());
  want.erase(want.begin());
  EXPECT_EQ(test::boto3(endpoint, readBack), want);
}

TEST_F(BucketMoto, ABucketInAnotherRegionIsReachedThroughItsOwnRegion) {
  // The bucket is created through a client for its own region, then looked up through the
  // fixture's client, which works in another one.
  Client west = client.withRegion("eu-west-2");
  ASSERT_TRUE(createBucket(ctx, west, "far-away", "eu-west-2", "eu-west-2").ok());
  EXPECT_EQ(bucketLocation(ctx, client, "far-away").value(), "eu-west-2");
  EXPECT_EQ(headBucket(ctx, client, "far-away").value(), "eu-west-2");
  Client retargeted = forBucket(ctx, client, "far-away");
  EXPECT_EQ(retargeted.region(), "eu-west-2");
  EXPECT_EQ(forBucket(ctx, client, "settings").region(), "us-east-1");
  EXPECT_EQ(readSettings(ctx, retargeted, "far-away").region, "eu-west-2");
}

TEST_F(BucketMoto, AMissingBucketIsNamedInEveryPartAndInTheHead) {
  // Every failing part reports its own error, so one missing bucket gives four entries. rfind with
  // position 0 tests whether the text starts with the code.
  BucketSettings s = readSettings(ctx, client, "nowhere");
  ASSERT_EQ(s.errors.size(), 4u) << dumpCompact(toJson(s));
  for (const auto& [part, text] : s.errors)
    EXPECT_EQ(text.rfind("NoSuchBucket: ", 0), 0u) << part << ": " << text;
  auto head = headBucket(ctx, client, "nowhere");
  ASSERT_FALSE(head.ok());
  EXPECT_EQ(head.error().status, 404);
  // An answer to HEAD has no body to take "NoSuchBucket" from, so the code and message are the
  // ones codeFromStatus gives for 404.
  EXPECT_EQ(explain(head.error()), "NotFound: Not Found");
  EXPECT_TRUE(deleteBucket(ctx, client, "settings").ok());
  EXPECT_FALSE(headBucket(ctx, client, "settings").ok());
}

}  // namespace
}  // namespace vfs::s3admin
