// The library child's runtime settings.
#include "library/rclone.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/run.h"

namespace vfs::library {
namespace {

// The NUL-separated words of a /proc file (environ, cmdline).
std::vector<std::string> words(const std::string& path) {
  std::vector<std::string> out;
  std::string text = test::slurp(path);
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find('\0', i);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

// Memory settings the engine inherits don't reach the child: it always runs with its own heap
// limit and its transfer buffers outside the heap, and it still answers.
TEST(RcloneChild, RunsWithItsOwnMemorySettings) {
  test::ScopedEnv gogc("GOGC", "off");
  test::ScopedEnv limit("GOMEMLIMIT", "8GiB");
  Rclone::shared().stop();
  ASSERT_TRUE(Rclone::shared().ensureStarted().ok());
  pid_t pid = Rclone::shared().pid();
  ASSERT_GT(pid, 0);

  auto env = words("/proc/" + std::to_string(pid) + "/environ");
  std::vector<std::string> settings;
  std::copy_if(env.begin(), env.end(), std::back_inserter(settings), [](const std::string& kv) {
    return kv.rfind("GOGC=", 0) == 0 || kv.rfind("GOMEMLIMIT=", 0) == 0;
  });
  EXPECT_EQ(settings, std::vector<std::string>{"GOMEMLIMIT=40MiB"});
  auto argv = words("/proc/" + std::to_string(pid) + "/cmdline");
  EXPECT_NE(std::find(argv.begin(), argv.end(), "--use-mmap"), argv.end());

  auto listing = Rclone::shared().call(Context::background(), "operations/list",
                                       {{"fs", ":memory:"}, {"remote", ""}});
  ASSERT_TRUE(listing.ok()) << listing.error().message;
  EXPECT_TRUE((*listing)["list"].is_array());
  Rclone::shared().stop();
}

}  // namespace
}  // namespace vfs::library
