// Listing inside a bucket against a peer that checks every SigV4 signature: a folder (a prefix
// and the delimiter "/", both signed in the query) holding keys that need encoding lists as
// boto3 lists it. (moto's IAM mode refuses the signature of any query value holding "/", from
// boto3 as from the storage library; this peer is the judge of signatures.)
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "testsupport/outside.h"
#include "testsupport/s3peers.h"
#include "testsupport/rcloneconf.h"
#include "testsupport/run.h"

namespace vfs::engine {
namespace {

TEST(SignedListing, AFolderInsideABucketListsAsBoto3ListsIt) {
  test::S3rverServer s3rver;
  ASSERT_EQ(s3rver.error(), "");
  Json made = test::boto3(s3rver.endpoint(), R"(
s3.create_bucket(Bucket='signed')
for key in ['dir one/a+b c.txt', 'dir one/x=y;z,1 (2)', 'dir one/sub/deep.txt', 'top.txt']:
    s3.put_object(Bucket='signed', Key=key, Body=b'x')
r = s3.list_objects_v2(Bucket='signed', Prefix='dir one/', Delimiter='/')
names = [o['Key'][len('dir one/'):] for o in r.get('Contents', [])]
names += [p['Prefix'][len('dir one/'):-1] for p in r.get('CommonPrefixes', [])]
print(json.dumps(sorted(names))))",
                          "S3RVER", "S3RVER");
  ASSERT_EQ(made, Json({"a+b c.txt", "sub", "x=y;z,1 (2)"})) << made.dump();

  test::TempDir root, conf;
  std::ofstream(conf.path() + "/rclone.conf")
      << "[s]\ntype = s3\nprovider = Other\nendpoint = " << s3rver.endpoint()
      << "\naccess_key_id = S3RVER\nsecret_access_key = S3RVER\nregion = us-east-1\n"
         "force_path_style = true\n";
  auto env = test::engineEnv(root.path(), conf.path() + "/rclone.conf");
  for (std::string folder : {"s:signed/dir one", "s:signed/dir one/sub"}) {
    auto r = test::runEngine({"--json", "ls", folder}, "", env);
    ASSERT_EQ(r.status, 0) << folder << ": " << r.err;
    std::vector<std::string> names;
    Json listing = Json::parse(r.out);
    for (const auto& e : listing["entries"]) names.push_back(e["name"]);
    std::sort(names.begin(), names.end());
    if (folder.back() == 'b')
      EXPECT_EQ(names, std::vector<std::string>{"deep.txt"}) << r.out;
    else
      EXPECT_EQ(Json(names), made) << r.out;
  }
}

}  // namespace
}  // namespace vfs::engine
