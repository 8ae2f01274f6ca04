/*
 * Checks each form of location argument against the connection and path it must give, then the
 * error for an argument of no known form. The environment is set first, since the expected values
 * depend on the home folder and on a connection saved under the temporary root.
 */
#include "cli/location.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "store/connections.h"
#include "testsupport/run.h"

namespace vfs::cli {
namespace {

TEST(ParseLocation, Table) {
  test::TempDir root;
  test::ScopedEnv r("VANTRELFS_ROOT", root.path());
  test::ScopedEnv k("VANTRELFS_NO_KEYCHAIN", "1");
  test::ScopedEnv h("HOME", "/home/me");
  store::Connection photos;
  // Capitalised here and typed as "photos" in the table, which proves that case is ignored.
  photos.name = "Photos";
  photos.preset = "s3";
  photos.backend = "s3";
  auto saved = store::saveConnection(photos, {});
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  char buf[4096];
  std::string cwd = ::getcwd(buf, sizeof buf);

  struct Case {
    std::string arg, connection, path;
  } cases[] = {
      {"~/Downloads", "local", "/home/me/Downloads"},
      {"./x", "local", cwd + "/x"},
      {"/a//b/../c", "local", "/a/c"},
      {"local:/tmp", "local", "/tmp"},
      {"photos:2024", saved->id, "2024"},
      {saved->id + ":a", saved->id, "a"},
      {"nas:docs", "rclone:nas", "docs"},
      {"rclone:nas", "rclone:nas", ""},
      {"rclone:nas:x/y", "rclone:nas", "x/y"},
      {"vantrel:minio:bucket/a", "vantrel:minio", "bucket/a"},
      {"dodezazav:i1:b", "dodezazav:i1", "b"},
  };
  for (const auto& c : cases) {
    auto got = parseLocation(c.arg);
    ASSERT_TRUE(got.ok()) << c.arg << ": " << got.error().message;
    EXPECT_EQ(got->connection, c.connection) << c.arg;
    EXPECT_EQ(got->path, c.path) << c.arg;
  }
  auto bad = parseLocation("docs");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message,
            "\"docs\": use connection:path (or a local path starting with /, ~ or .)");
}

}  // namespace
}  // namespace vfs::cli
