// Saves of bucket settings change nothing but the edit: lifecycle rules the record can't hold
// keep what they use through renames, removals before them and edits of other rules; a part is
// read again before it is written and nothing is written when that read fails or shows a change
// made since; CORS max age keeps 0 apart from absent. Judged by boto3 on moto, or by the requests
// a fake saw.
#include <algorithm>
#include <atomic>

#include <gtest/gtest.h>

#include "s3admin/bucket.h"
#include "testsupport/motobucket.h"
#include "testsupport/outside.h"

namespace vfs::s3admin {
namespace {

// Most tests here share one cycle on the moto bucket: boto3 seeds it, readSettings turns it into
// records, a save writes edited records back, and boto3 reads the result, so the client's own
// reader never vouches for its own writer. The base class supplies the server, context and client,
// and the steps of a test build on the state the bucket was left in, so their order matters. The
// last test uses a fake HTTP server in place of moto, because it has to make the second read fail
// and look at the requests themselves.
class BucketRules : public test::MotoBucketTest {
 protected:
  // The scripts and the client calls below spell this bucket name out, so it has to change in all
  // of them together.
  BucketRules() : MotoBucketTest("rules") {}

  // The bucket's lifecycle rules as boto3 reads them.
  Json rulesOnBucket() {
    // default=str turns values that JSON can't hold, such as dates, into text instead of failing
    // the script. The rules stay in the bucket's order, which the tests rely on when they reach a
    // rule by position.
    return test::boto3(moto.endpoint(), R"(
rules = s3.get_bucket_lifecycle_configuration(Bucket='rules')['Rules']
print(json.dumps(rules, default=str)))");
  }
};

// Equal as JSON values, whatever the order of members.
::testing::AssertionResult sameJson(const Json& a, const Json& b) {
  // Parsing both dumps again as plain nlohmann::json gives objects sorted by key, so member order
  // drops out. Arrays still compare in order: two rules that swapped places count as different.
  if (nlohmann::json::parse(a.dump()) == nlohmann::json::parse(b.dump()))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a.dump() << "\n  differs from\n" << b.dump();
}

// Looks a rule up by name each time, since removals shift positions. With duplicate names the
// first one wins.
size_t indexOf(const std::vector<LifecycleRule>& rules, const std::string& id) {
  for (size_t i = 0; i < rules.size(); i++)
    if (rules[i].id == id) return i;
  // ADD_FAILURE marks the test failed but lets it run on, so the caller continues with rule 0; the
  // list must therefore not be empty.
  ADD_FAILURE() << "no rule " << id;
  return 0;
}

// Fourteen saves run one after another on the same bucket, with the expected JSON edited
// alongside, then six refusals are checked against the final state.
TEST_F(BucketRules, RulesTheEditorCantShowKeepAllTheyUseThroughEverySave) {
  // The order of this list is used below: positions 0 and 6 have no ID, 1 to 5 are the named rules
  // the record can't fully hold, and 7 is the plain rule that gets edited. The script prints true
  // last, so the check after it shows that the put went through.
  Json seeded = test::boto3(moto.endpoint(), R"(
s3.put_bucket_lifecycle_configuration(Bucket='rules', LifecycleConfiguration={'Rules': [
  {'Status': 'Enabled', 'Filter': {'Prefix': 'cache/'}, 'Expiration': {'Days': 7}},
  {'ID': 'tagged-archive', 'Status': 'Enabled', 'Filter': {'Tag': {'Key': 'archive', 'Value': 'true'}},
   'Transitions': [{'Days': 365, 'StorageClass': 'GLACIER'}]},
  {'ID': 'and', 'Status': 'Enabled', 'Filter': {'And': {'Prefix': 'logs/', 'Tags': [{'Key': 'a', 'Value': 'b'}]}},
   'Expiration': {'Days': 5}},
  {'ID': 'two-steps', 'Status': 'Enabled', 'Filter': {'Prefix': ''},
   'Transitions': [{'Days': 30, 'StorageClass': 'STANDARD_IA'}, {'Days': 365, 'StorageClass': 'GLACIER'}]},
  {'ID': 'markers', 'Status': 'Enabled', 'Filter': {'Prefix': 'x/'}, 'Expiration': {'ExpiredObjectDeleteMarker': True}},
  {'ID': 'old-versions', 'Status': 'Enabled', 'Filter': {'Prefix': 'y/'},
   'NoncurrentVersionTransitions': [{'NoncurrentDays': 30, 'StorageClass': 'GLACIER'}]},
  {'Status': 'Enabled', 'Filter': {'Tag': {'Key': 'keep', 'Value': 'no'}}, 'Expiration': {'Days': 14}},
  {'ID': 'logs', 'Status': 'Enabled', 'Filter': {'Prefix': 'logs/'}, 'Expiration': {'Days': 30}},
]})
print(json.dumps(True)))");
  ASSERT_EQ(seeded, Json(true)) << seeded.dump();
  // The baseline is read back from the bucket rather than written by hand, so whatever the server
  // adds or reshapes in the seeded rules is already part of it.
  Json want = rulesOnBucket();
  ASSERT_TRUE(want.is_array() && want.size() == 8) << want.dump();

  // What the records say each rule also uses.
  std::vector<LifecycleRule> read = readSettings(ctx, client, "rules").lifecycle;
  ASSERT_EQ(read.size(), 8u);
  // One entry for each seeded rule, in the same order. The rule with an And filter lists only its
  // tag: a prefix is something the record can hold.
  const std::vector<std::vector<std::string>> words = {{},
                                                       {"a tag filter"},
                                                       {"a tag filter"},
                                                       {"more than one transition"},
                                                       {"a cleanup of expired delete markers"},
                                                       {"a noncurrent-version transition"},
                                                       {"a tag filter"},
                                                       {}};
  for (size_t i = 0; i < read.size(); i++) EXPECT_EQ(read[i].notShown, words[i]) << i;

  // Each save: an edit of the records as read, and the change it makes to the bucket.
  struct Case {
    // The edit works on the records and the change on the expected JSON; the two must describe the
    // same step, or the comparison after the save fails.
    std::string what;
    std::function<void(std::vector<LifecycleRule>&)> edit;
    std::function<void(Json&)> change;
  };
  std::vector<Case> cases = {
      {"a save without changes", [](auto&) {}, [](Json&) {}},
      {"an edit of another rule", [](auto& r) { r[indexOf(r, "logs")].expirationDays = 40; },
       [](Json& w) { w[7]["Expiration"]["Days"] = 40; }},
  };
  // Each number is the rule's place in the expected JSON. The places hold only while no rule has
  // been removed, which is why the removal case comes last.
  const std::vector<std::pair<size_t, std::string>> marked = {
      {1, "tagged-archive"}, {2, "and"}, {3, "two-steps"}, {4, "markers"}, {5, "old-versions"}};
  for (const auto& [at, id] : marked) {
    // The lambdas run after this loop has ended, so they copy the position and name through init
    // captures instead of referring to the loop's variables.
    cases.push_back({"a rename of " + id,
                     [id = id](auto& r) { r[indexOf(r, id)].id = id + "-renamed"; },
                     [at = at, id = id](Json& w) { w[at]["ID"] = id + "-renamed"; }});
    // The rename just before has already been saved, so the rule is found under its new name;
    // swapping these two cases would break the lookup.
    cases.push_back({"disabling " + id,
                     [id = id](auto& r) { r[indexOf(r, id + "-renamed")].enabled = false; },
                     [at = at](Json& w) { w[at]["Status"] = "Disabled"; }});
  }
  // This rule has no known name to look up, so both sides use position 6, which is still right
  // because nothing has been removed yet.
  cases.push_back({"naming the rule without a name", [](auto& r) { r[6].id = "keep-no"; },
                   [](Json& w) { w[6]["ID"] = "keep-no"; }});
  // After this, record 0 corresponds to bucket rule 1, record 1 to rule 2 and so on. Matching
  // records to the bucket's rules by position would copy the wrong rule's filter or transitions.
  cases.push_back({"a removal of the rule before it", [](auto& r) { r.erase(r.begin()); },
                   [](Json& w) { w.erase(w.begin()); }});
  for (const auto& c : cases) {
    // Read anew for each case, so the records carry the names and identities left by the save
    // before.
    std::vector<LifecycleRule> rules = readSettings(ctx, client, "rules").lifecycle;
    c.edit(rules);
    Status st = writeLifecycle(ctx, client, "rules", rules);
    // A fatal check, because the expected JSON accumulates: going on after a failed save would
    // make every later comparison fail too.
    ASSERT_TRUE(st.ok()) << c.what << ": " << st.error().message;
    c.change(want);
    EXPECT_TRUE(sameJson(rulesOnBucket(), want)) << c.what;
  }

  // Any other change of such a rule is refused by name with what it uses; nothing is written.
  const std::string tail =
      ", which can't be edited here: change only its name or whether it's enabled, or remove it";
  // These are the names as the saves above left them, including keep-no, which had none at first.
  const std::vector<std::pair<std::string, std::string>> refusals = {
      {"tagged-archive-renamed", "uses a tag filter"},
      {"and-renamed", "uses a tag filter"},
      {"two-steps-renamed", "uses more than one transition"},
      {"markers-renamed", "uses a cleanup of expired delete markers"},
      {"old-versions-renamed", "uses a noncurrent-version transition"},
      {"keep-no", "uses a tag filter"}};
  for (const auto& [id, uses] : refusals) {
    // The rule erased next is the first one with a different name: and-renamed when the case is
    // tagged-archive-renamed, otherwise tagged-archive-renamed. It goes from this local copy only,
    // so a correct refusal leaves it in the bucket for the next round.
    std::vector<LifecycleRule> rules = readSettings(ctx, client, "rules").lifecycle;
    // A removal of another rule with it changes nothing of this.
    rules.erase(std::find_if(rules.begin(), rules.end(),
                             [&id = id](const LifecycleRule& r) { return r.id != id; }));
    // 20 differs from every expiration these rules have (5 for and-renamed, 14 for keep-no), so
    // each case holds a real change even where the prefix was empty already. The lookup follows
    // the erase because positions have moved.
    rules[indexOf(rules, id)].expirationDays = 20;
    rules[indexOf(rules, id)].prefix = "";
    Status st = writeLifecycle(ctx, client, "rules", rules);
    ASSERT_FALSE(st.ok()) << id;
    EXPECT_EQ(st.error().message, "rule \"" + id + "\" " + uses + tail);
  }
  // Compared once after all six refusals: neither the refused edits nor the removals sent along
  // with them may have reached the bucket.
  EXPECT_TRUE(sameJson(rulesOnBucket(), want));
}

TEST_F(BucketRules, NewRulesGetANameNoOtherRuleHasAndTwoOfOneNameAreRefused) {
  // The unnamed rule stands second and rule-2 is already taken, so a name made from its position
  // alone would clash. The expected result is rule-3.
  std::vector<LifecycleRule> rules = {{"rule-2", true, "a/", 3, 0, 0, 0, ""},
                                      {"", true, "b/", 4, 0, 0, 0, ""}};
  ASSERT_TRUE(writeLifecycle(ctx, client, "rules", rules).ok());
  Json ids = test::boto3(moto.endpoint(), R"(
print(json.dumps([r['ID'] for r in s3.get_bucket_lifecycle_configuration(Bucket='rules')['Rules']])))");
  EXPECT_EQ(ids, Json({"rule-2", "rule-3"}));
  Json before = rulesOnBucket();

  // The two rules differ in prefix and days, so the refusal rests on the shared name and not on
  // the rules being equal.
  rules = {{"same", true, "a/", 3, 0, 0, 0, ""}, {"same", true, "b/", 4, 0, 0, 0, ""}};
  Status st = writeLifecycle(ctx, client, "rules", rules);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message, "two rules are named \"same\": give each rule its own name");
  EXPECT_TRUE(sameJson(rulesOnBucket(), before));

  // A caller that hands no identities back: a rule the record can't hold is still known by its
  // name or an equal record, and kept or refused as with them.
  Json seeded = test::boto3(moto.endpoint(), R"(
s3.put_bucket_lifecycle_configuration(Bucket='rules', LifecycleConfiguration={'Rules': [
  {'ID': 'tags', 'Status': 'Enabled', 'Filter': {'Tag': {'Key': 'tmp', 'Value': 'true'}}, 'Expiration': {'Days': 1}},
  {'ID': 'plain', 'Status': 'Enabled', 'Filter': {'Prefix': 'p/'}, 'Expiration': {'Days': 2}}]})
print(json.dumps(True)))");
  // The put replaced the whole configuration, so the bucket now holds only tags at 0 and plain at
  // 1.
  ASSERT_EQ(seeded, Json(true)) << seeded.dump();
  before = rulesOnBucket();
  rules = readSettings(ctx, client, "rules").lifecycle;
  for (auto& r : rules) {
    // Without the identity and the list of what isn't shown, the records no longer say that rule 0
    // has a tag filter; the save can learn it only from its own read of the bucket.
    r.identity.clear();
    r.notShown.clear();
  }
  // Only the plain rule is edited, so this save must succeed and carry the tag filter of the
  // untouched rule 0 along.
  rules[1].expirationDays = 3;
  ASSERT_TRUE(writeLifecycle(ctx, client, "rules", rules).ok());
  before[1]["Expiration"]["Days"] = 3;
  EXPECT_TRUE(sameJson(rulesOnBucket(), before));
  // The same stripped records are used again, now with rule 0 going from 1 day to 5. The name
  // still ties it to the bucket's rule, so the edit is refused rather than written without its
  // tag.
  rules[0].expirationDays = 5;
  st = writeLifecycle(ctx, client, "rules", rules);
  ASSERT_FALSE(st.ok());
  // rfind with start 0 can match only at the beginning, so this is a starts-with check; the first
  // test compares the full sentence.
  EXPECT_EQ(st.error().message.rfind("rule \"tags\" uses a tag filter, ", 0), 0u)
      << st.error().message;
  EXPECT_TRUE(sameJson(rulesOnBucket(), before));
}

TEST_F(BucketRules, CorsMaxAgeZeroStaysZeroAndAbsentStaysAbsent) {
  Json seeded = test::boto3(moto.endpoint(), R"(
s3.put_bucket_cors(Bucket='rules', CORSConfiguration={'CORSRules': [
  {'AllowedOrigins': ['https://a.example'], 'AllowedMethods': ['GET'], 'MaxAgeSeconds': 0},
  {'AllowedOrigins': ['https://b.example'], 'AllowedMethods': ['GET']}]})
print(json.dumps(True)))");
  ASSERT_EQ(seeded, Json(true)) << seeded.dump();
  BucketSettings s = readSettings(ctx, client, "rules");
  ASSERT_EQ(s.cors.size(), 2u);
  // A plain integer would make these two rules look alike; the optional holds 0 for the first and
  // nothing for the second.
  EXPECT_EQ(s.cors[0].maxAgeSeconds, std::optional<int64_t>(0));
  EXPECT_EQ(s.cors[1].maxAgeSeconds, std::nullopt);
  // The edit touches only the methods of the second rule, so both max ages have to survive a write
  // that didn't aim at them.
  s.cors[1].allowedMethods.push_back("HEAD");
  Status st = writeCORS(ctx, client, "rules", s.cors, s.stamps.at("cors"));
  ASSERT_TRUE(st.ok()) << st.error().message;
  // The default given to get appears only when the key is missing, so a stored 0 and an absent
  // value print differently.
  Json after = test::boto3(moto.endpoint(), R"(
rules = s3.get_bucket_cors(Bucket='rules')['CORSRules']
print(json.dumps([r.get('MaxAgeSeconds', 'absent') for r in rules] + [rules[1]['AllowedMethods']])))");
  EXPECT_EQ(after, Json::parse(R"([0, "absent", ["GET", "HEAD"]])"));
}

// Each part read by the sheet, then changed by another tool: the save is refused with the
// sentence and the other tool's change stays; read again, the same save goes through.
TEST_F(BucketRules, ASaveNeverOverwritesAChangeItDidntSee) {
  Json seeded = test::boto3(moto.endpoint(), R"(
s3.put_bucket_cors(Bucket='rules', CORSConfiguration={'CORSRules': [{'AllowedOrigins': ['*'], 'AllowedMethods': ['GET']}]})
s3.put_bucket_lifecycle_configuration(Bucket='rules', LifecycleConfiguration={'Rules': [
  {'ID': 'a', 'Status': 'Enabled', 'Filter': {'Prefix': 'a/'}, 'Expiration': {'Days': 1}}]})
print(json.dumps(True)))");
  ASSERT_EQ(seeded, Json(true)) << seeded.dump();
  BucketSettings opened = readSettings(ctx, client, "rules");
  // No policy has been seeded, yet three stamps are expected, for CORS, lifecycle and policy: a
  // part without configuration needs one too, so that its later creation is noticed.
  ASSERT_EQ(opened.stamps.size(), 3u);
  Json other = test::boto3(moto.endpoint(), R"(
s3.put_bucket_cors(Bucket='rules', CORSConfiguration={'CORSRules': [{'AllowedOrigins': ['https://other.example'], 'AllowedMethods': ['PUT']}]})
s3.put_bucket_lifecycle_configuration(Bucket='rules', LifecycleConfiguration={'Rules': [
  {'ID': 'other', 'Status': 'Enabled', 'Filter': {'Prefix': 'o/'}, 'Expiration': {'Days': 2}}]})
s3.put_bucket_policy(Bucket='rules', Policy=json.dumps({'Version': '2012-10-17', 'Statement': [
  {'Effect': 'Allow', 'Principal': '*', 'Action': 's3:GetObject', 'Resource': 'arn:aws:s3:::rules/*'}]}))
print(json.dumps(True)))");
  ASSERT_EQ(other, Json(true)) << other.dump();
  // All three parts come back as one value, so a single comparison covers them. The policy text is
  // parsed first, so its spacing doesn't matter.
  const std::string readAll = R"(
print(json.dumps([s3.get_bucket_cors(Bucket='rules')['CORSRules'],
                  s3.get_bucket_lifecycle_configuration(Bucket='rules')['Rules'],
                  json.loads(s3.get_bucket_policy(Bucket='rules')['Policy'])])))";
  Json theirs = test::boto3(moto.endpoint(), readAll);

  struct Case {
    // The words go into the expected sentence. The save takes the settings as a parameter so that
    // the same cases run first with the outdated read and then with a new one.
    std::string words;
    std::function<Status(const BucketSettings&)> save;
  };
  const std::vector<Case> cases = {
      {"CORS rules",
       [&](const BucketSettings& s) {
         return writeCORS(ctx, client, "rules", s.cors, s.stamps.at("cors"));
       }},
      {"lifecycle rules",
       [&](const BucketSettings& s) {
         // The settings are const and used by other cases too, so the new rule is added to a copy.
         auto rules = s.lifecycle;
         rules.push_back({"new", true, "n/", 3, 0, 0, 0, ""});
         return writeLifecycle(ctx, client, "rules", rules, s.stamps.at("lifecycle"));
       }},
      {"policy",
       [&](const BucketSettings& s) {
         // An empty policy is a delete, so this case shows that a delete is held back by an
         // outdated stamp just like a write.
         return writePolicy(ctx, client, "rules", "", s.stamps.at("policy"));
       }},
  };
  for (const auto& c : cases) {
    Status st = c.save(opened);
    ASSERT_FALSE(st.ok()) << c.words;
    EXPECT_EQ(st.error().message, "The bucket's " + c.words +
                                      " changed since you opened it. Reload to see the new "
                                      "settings.");
  }
  EXPECT_EQ(test::boto3(moto.endpoint(), readAll), theirs);

  // One reload serves all three saves, because each writes a different part and leaves the stamps
  // of the other two valid.
  BucketSettings reloaded = readSettings(ctx, client, "rules");
  for (const auto& c : cases) {
    Status st = c.save(reloaded);
    EXPECT_TRUE(st.ok()) << c.words << ": " << st.error().message;
  }
  BucketSettings after = readSettings(ctx, client, "rules");
  // The other tool's rule plus the one added by the save make two; a save built on the first read
  // would have brought back rule a instead.
  ASSERT_EQ(after.lifecycle.size(), 2u);
  EXPECT_EQ(after.lifecycle[1].id, "new");
  EXPECT_EQ(after.policy, "");
}

TEST_F(BucketRules, APolicyOver20KBIsRefusedBeforeAnythingIsSent) {
  // The padding alone is 20 * 1024 = 20480 characters and the JSON around it adds 48, so the text
  // is just over the limit while still being well-formed JSON.
  std::string big =
      R"({"Version":"2012-10-17","Statement":[],"Pad":")" + std::string(20 * 1024, 'x') + "\"}";
  Status st = writePolicy(ctx, client, "rules", big);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message, "the policy is larger than 20 KB, which no S3 service accepts");
  EXPECT_EQ(readSettings(ctx, client, "rules").policy, "");
}

// A fake S3 that answers the first lifecycle read with the rules and fails every later one: the
// save that reads them again to keep what the record can't hold writes nothing.
TEST(BucketRereadFails, NothingIsWrittenForAnyKindOfRule) {
  // Each body uses something the record can't hold, which is what makes the second read
  // indispensable: without it, the save would have to drop that part or guess it.
  const std::vector<std::pair<std::string, std::string>> kinds = {
      {"tag",
       "<Filter><Tag><Key>temp</Key><Value>true</Value></Tag></Filter>"
       "<Expiration><Days>1</Days></Expiration>"},
      {"size",
       "<Filter><ObjectSizeGreaterThan>1000</ObjectSizeGreaterThan></Filter>"
       "<Expiration><Days>1</Days></Expiration>"},
      {"date",
       "<Filter><Prefix>old/</Prefix></Filter>"
       "<Expiration><Date>2030-01-01T00:00:00Z</Date></Expiration>"},
      {"delete-marker",
       "<Filter><Prefix></Prefix></Filter>"
       "<Expiration><ExpiredObjectDeleteMarker>true</ExpiredObjectDeleteMarker>"
       "</Expiration>"},
  };
  // The read fails in two ways: an error status, and a success status whose XML breaks off in the
  // middle. The second checks that a 200 alone isn't taken as a good read.
  const std::vector<test::FakeReply> failures = {
      {500,
       {},
       "<Error><Code>InternalError</Code><Message>We encountered an internal "
       "error.</Message></Error>"},
      {200, {}, "<LifecycleConfiguration><Rule><ID>cut"},
  };
  for (const auto& [kind, body] : kinds) {
    for (const auto& failure : failures) {
      // Counted afresh for each of the 4 x 2 = 8 combinations, and declared before the fake so
      // that it outlives the handler that refers to it.
      std::atomic<int> reads = 0;
      const std::string doc = "<LifecycleConfiguration><Rule><ID>" + kind +
                              "</ID><Status>Enabled</Status>" + body +
                              "</Rule><Rule><ID>plain</ID><Status>Enabled</Status><Filter><Prefix>"
                              "p/</Prefix></Filter><Expiration><Days>7</Days></Expiration></Rule>"
                              "</LifecycleConfiguration>";
      test::FakeHttp fake([&](const test::FakeRequest& r) {
        // Only lifecycle reads are counted: the first gets the document, every later one the
        // failure.
        if (r.method == "GET" && r.target.find("lifecycle") != std::string::npos)
          return reads++ == 0 ? test::FakeReply{200, {}, doc} : failure;
        // Everything else, a PUT included, is answered with success, so a write sent by mistake
        // would show up in the recorded requests.
        return test::FakeReply{200, {}, ""};
      });
      Context ctx;
      Client client = test::motoClient(fake.endpoint());
      // This uses up the one good read, so the read that writeLifecycle makes for itself is the
      // one that fails.
      auto rules = getLifecycle(ctx, client, "b");
      ASSERT_TRUE(rules.ok()) << kind;
      ASSERT_EQ(rules->size(), 2u) << kind;
      // Confirms that the record really can't hold the first rule; otherwise the case would prove
      // nothing about it.
      EXPECT_FALSE((*rules)[0].notShown.empty()) << kind;
      (*rules)[1].expirationDays = 8;
      Status st = writeLifecycle(ctx, client, "b", *rules);
      ASSERT_FALSE(st.ok()) << kind;
      // The same sentence is expected for both failures, so neither the server's error text nor a
      // parse error shows through.
      EXPECT_EQ(st.error().message,
                "Couldn't read the bucket's lifecycle rules; nothing was written.");
      // The returned error alone wouldn't prove that nothing was sent, so the fake's full list of
      // requests is searched for a PUT to any target.
      for (const auto& r : fake.requests()) EXPECT_NE(r.method, "PUT") << kind << " " << r.target;
    }
  }
}

}  // namespace
}  // namespace vfs::s3admin
