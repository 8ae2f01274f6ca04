// A library child started before its first call (startEarly): the first call waits for it and
// uses it; one that never serves, or dies before anyone waited for it, fails the first call with
// an error, and a later call starts another.
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "library/rclone.h"
#include "testsupport/run.h"

namespace vfs {
namespace {

using library::Rclone;

// Waits (at most 30 s) until the script at path has written its process id to path.pid, and
// that process is gone (reaped).
bool scriptEnded(const std::string& path) {
  for (int i = 0; i < 3000; i++) {
    const std::string pid = test::slurp(path + ".pid");
    if (!pid.empty() && pid.back() == '\n') {
      struct stat st {};
      if (::stat(("/proc/" + pid.substr(0, pid.size() - 1)).c_str(), &st) != 0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Waits (at most 30 s) until no library child is known to run.
bool noChildRuns() {
  for (int i = 0; i < 3000; i++) {
    if (Rclone::shared().pid() == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(EarlyStart, TheFirstCallUsesTheChildStartedEarly) {
  Rclone::shared().configure({});
  Rclone::shared().startEarly();
  Rclone::shared().startEarly();  // one is starting: nothing more
  auto reply = Rclone::shared().call(Context::background(), "core/pid");
  ASSERT_TRUE(reply.ok()) << reply.error().message;
  const pid_t child = Rclone::shared().pid();
  EXPECT_GT(child, 0);
  EXPECT_EQ((*reply)["pid"].get<pid_t>(), child);
  // A child runs: starting early again changes nothing.
  Rclone::shared().startEarly();
  auto again = Rclone::shared().call(Context::background(), "core/pid");
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_EQ((*again)["pid"].get<pid_t>(), child);
  EXPECT_EQ(Rclone::shared().pid(), child);
  Rclone::shared().stop();
}

struct BrokenLibrary {
  const char* name;
  const char* script;  // the body of a shell script standing in for the library
};

class EarlyStartFails : public ::testing::TestWithParam<BrokenLibrary> {};

TEST_P(EarlyStartFails, TheFirstCallFailsAndALaterOneStartsAnother) {
  test::TempDir dir;
  const std::string fake = dir.path() + "/library";
  {
    std::ofstream out(fake);
    out << "#!/bin/sh\necho $$ > \"$0.pid\"\n" << GetParam().script << "\n";
  }
  ASSERT_EQ(::chmod(fake.c_str(), 0755), 0);
  library::Options broken;
  broken.rcloneBinary = fake;
  Rclone::shared().configure(broken);
  Rclone::shared().startEarly();
  // Nobody waited for it while it ended.
  ASSERT_TRUE(scriptEnded(fake));
  auto failed = Rclone::shared().call(Context::background(), "core/version");
  ASSERT_FALSE(failed.ok());
  EXPECT_FALSE(failed.error().message.empty());
  ASSERT_TRUE(noChildRuns());

  Rclone::shared().configure({});
  auto reply = Rclone::shared().call(Context::background(), "core/version");
  ASSERT_TRUE(reply.ok()) << reply.error().message;
  EXPECT_EQ((*reply)["version"].get<std::string>().rfind("v1.", 0), 0u);
  Rclone::shared().stop();
}

INSTANTIATE_TEST_SUITE_P(
    Library, EarlyStartFails,
    ::testing::Values(BrokenLibrary{"ExitsAtOnce", "echo 'no such command' >&2; exit 3"},
                      // It says it serves on a port where nothing listens, and ends.
                      BrokenLibrary{
                          "AnnouncesAndEnds",
                          "echo 'Serving remote control on http://127.0.0.1:1/' >&2; exit 0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vfs
