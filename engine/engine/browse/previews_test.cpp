#include "engine/browse/previews.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "testsupport/run.h"

namespace vfs::engine {
namespace {

namespace fs = std::filesystem;

TEST(Previews, EntryNamesDependOnEveryPartOfTheVersion) {
  std::string a = previewEntryName("rclone:x", "a/b", 10, 5);
  EXPECT_EQ(a.size(), 24u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(a, previewEntryName("rclone:x", "a/b", 10, 5));
  for (auto other :
       {previewEntryName("rclone:y", "a/b", 10, 5), previewEntryName("rclone:x", "a/c", 10, 5),
        previewEntryName("rclone:x", "a/b", 11, 5), previewEntryName("rclone:x", "a/b", 10, 6)})
    EXPECT_NE(a, other);
}

TEST(Previews, ServeStartPrunesEntriesUnusedForAWeek) {
  test::TempDir cache, root;
  std::string previews = cache.path() + "/previews";
  auto make = [&](const std::string& name, int daysAgo) {
    fs::create_directories(previews + "/" + name);
    std::ofstream(previews + "/" + name + "/f") << "x";
    fs::last_write_time(previews + "/" + name,
                        fs::file_time_type::clock::now() - std::chrono::hours(24 * daysAgo));
  };
  make("old0000000000000000000000", 8);
  make("new0000000000000000000000", 6);
  auto r = test::runEngine({"serve"}, "{\"id\":1,\"method\":\"hello\"}\n",
                           {{"VANTRELFS_CACHE", cache.path()}, {"VANTRELFS_ROOT", root.path()}});
  ASSERT_EQ(r.status, 0) << r.err;
  // Pruning runs beside the requests; give it a moment to finish after hello.
  for (int i = 0; i < 100 && fs::exists(previews + "/old0000000000000000000000"); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(fs::exists(previews + "/old0000000000000000000000"));
  EXPECT_TRUE(fs::exists(previews + "/new0000000000000000000000"));
}

}  // namespace
}  // namespace vfs::engine
