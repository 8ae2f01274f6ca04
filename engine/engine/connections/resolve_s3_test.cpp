// Resolution on a bucket-based connection, against an S3 peer.
#include "engine/connections/resolve.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "library/rclone.h"
#include "rcfg/storage.h"
#include "testsupport/libraryroot.h"
#include "testsupport/s3peers.h"

namespace vfs::engine {
namespace {

using test::libraryCall;

class ResolveS3 : public test::LibraryRootTest {};

TEST_F(ResolveS3, BucketBasedPathsSplitAtTheBucket) {
  test::MotoServer moto;
  ASSERT_EQ(moto.error(), "");
  std::ofstream(conf) << "[s3]\ntype = s3\nprovider = Other\nendpoint = " << moto.endpoint()
                      << "\naccess_key_id = k\nsecret_access_key = s\nregion = "
                         "us-east-1\nforce_path_style = true\n";
  rcfg::install(conf);
  ASSERT_TRUE(rcfg::reload().ok());  // the calls below name the remote before any resolution does
  std::string file = writeFile("a.jpg", "jpeg");
  libraryCall("operations/mkdir", {{"fs", "s3:"}, {"remote", "photos"}});
  libraryCall("operations/copyfile", {{"srcFs", ":local:" + root.path()},
                                      {"srcRemote", "a.jpg"},
                                      {"dstFs", "s3:photos"},
                                      {"dstRemote", "2024/a.jpg"}});

  auto ctx = Context::background();
  auto r = rootFs(ctx, "rclone:s3");
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_TRUE(r->features.bucketBased);
  EXPECT_EQ(r->fs, "s3:");

  auto item = locate(ctx, "rclone:s3", "/photos/2024/a.jpg");
  ASSERT_TRUE(item.ok()) << item.error().message;
  EXPECT_EQ(item->remote.fs, "s3:photos");
  EXPECT_EQ(item->path, "2024/a.jpg");
  EXPECT_EQ(item->bucket, "photos");
  auto stat = libraryCall("operations/stat", {{"fs", item->remote.fs}, {"remote", item->path}});
  EXPECT_EQ(stat["item"]["Size"], 4);

  auto bucket = locate(ctx, "rclone:s3", "photos");
  ASSERT_TRUE(bucket.ok());
  EXPECT_EQ(bucket->remote.fs, "s3:");
  EXPECT_EQ(bucket->path, "photos");
  EXPECT_EQ(bucket->bucket, "");

  auto top = locate(ctx, "rclone:s3", "");
  ASSERT_TRUE(top.ok());
  EXPECT_EQ(top->remote.fs, "s3:");
  EXPECT_EQ(top->path, "");

  // A path on this computer is never split, whatever it looks like.
  auto local = locate(ctx, "local", root.path() + "/a.jpg");
  ASSERT_TRUE(local.ok());
  EXPECT_EQ(local->remote.fs, ":local:/");
  EXPECT_EQ(local->path, clean(file));
}

}  // namespace
}  // namespace vfs::engine
