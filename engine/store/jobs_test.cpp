// The jobs store: checks on save, what a save keeps, run histories and the due rules.
#include "store/jobs.h"

#include <ctime>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "paths/paths.h"
#include "store/files.h"
#include "testsupport/run.h"

namespace vfs::store {
namespace {

using namespace std::chrono_literals;

// Gives each test its own root folder. m_env takes its value from m_root, so m_root has to stay
// declared first; it is then also destroyed last.
class JobsStore : public ::testing::Test {
 protected:
  test::TempDir m_root;
  test::ScopedEnv m_env{"VANTRELFS_ROOT", m_root.path()};

  // A job that passes the checks in saveJob and has no id, so saving it creates a new one.
  static Job sample(const std::string& name = "Backup") {
    Job j;
    j.name = name;
    j.mode = "sync";
    j.source = {"local", "/home/me/docs"};
    j.destination = {"rclone:nas", "backup"};
    return j;
  }
  // Runs are told apart by n, which is both the start's minute offset from a fixed moment and the
  // transfer count the tests look for. The store:: prefix is needed because ::testing::Test has a
  // member called Run that would be found first.
  static store::Run run(int n, bool ok = true) {
    store::Run r;
    r.startedAt = SysTime{} + std::chrono::hours(24 * 365 * 50) + std::chrono::minutes(n);
    r.endedAt = r.startedAt + 1s;
    r.trigger = "manual";
    r.ok = ok;
    r.transfers = n;
    return r;
  }
};

// Each case spoils one thing in a valid job and expects the exact message.
TEST_F(JobsStore, SaveRefusesBadJobs) {
  struct Case {
    std::function<void(Job&)> change;
    std::string error;
  } cases[] = {
      {[](Job& j) { j.name = " \t"; }, "a job needs a name"},
      {[](Job& j) { j.mode = "mirror"; }, "mode must be copy, sync or move"},
      {[](Job& j) { j.mode = "Sync"; }, "mode must be copy, sync or move"},
      {[](Job& j) { j.destination.connection = ""; }, "a job needs a source and a destination"},
      {[](Job& j) {
         // Has the right shape but fails the range check, as 24 is above 23.
         j.schedule = Schedule{0, "24:00", true};
       },
       "daily time must be HH:MM"},
      {[](Job& j) {
         // One digit of minute: the text has 3 characters where a colon at 1 calls for 4.
         j.schedule = Schedule{0, "7:5", true};
       },
       "daily time must be HH:MM"},
      {[](Job& j) {
         j.schedule = Schedule{0, "07h30", true};
       },
       "daily time must be HH:MM"},
      {[](Job& j) {
         // The trailing space makes the text too long. The schedule is switched off, which shows
         // that the time is checked even then.
         j.schedule = Schedule{0, "07:30 ", false};
       },
       "daily time must be HH:MM"},
      {[](Job& j) {
         j.schedule = Schedule{0, "007:30", false};
       },
       "daily time must be HH:MM"},
      {[](Job& j) { j.id = "0123456789ab"; }, "no job \"0123456789ab\""},
  };
  for (const auto& c : cases) {
    Job j = sample();
    c.change(j);
    auto saved = saveJob(j);
    // Has to be an ASSERT, since the next line reads error(), which makes sense only for a failed
    // result.
    ASSERT_FALSE(saved.ok()) << c.error;
    EXPECT_EQ(saved.error().message, c.error);
  }
  // No refused save may leave a file behind, not even the unknown id, which is found out only
  // after the list has been read under the lock.
  EXPECT_FALSE(std::filesystem::exists(paths::jobs()));
  for (const char* good : {"7:30", "07:30", "0:00", "23:59"}) EXPECT_TRUE(validDaily(good)) << good;
}

TEST_F(JobsStore, SaveKeepsCreatedAtAndLastRunAndOrder) {
  auto a = saveJob(sample("beta"));
  ASSERT_TRUE(a.ok()) << a.error().message;
  EXPECT_EQ(a->id.size(), 12u);
  EXPECT_EQ(a->createdAt, a->updatedAt);
  auto b = saveJob(sample("Alpha"));
  ASSERT_TRUE(b.ok());
  // Changes only the stored job; the local copy in a still has no lastRun.
  ASSERT_TRUE(recordRun(a->id, run(1)).ok());

  Job edit = *a;
  edit.name = "Gamma";
  // The edit carries a wrong createdAt and a made-up failed run, and the save must replace both
  // with the stored values.
  edit.createdAt = SysTime{};
  edit.lastRun = run(99, false);
  auto saved = saveJob(edit);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved->createdAt, a->createdAt);
  ASSERT_TRUE(saved->lastRun.has_value());
  // 1 comes from the recorded run; 99 would mean the request's run was kept.
  EXPECT_EQ(saved->lastRun->transfers, 1);

  auto list = jobs();
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].name, "Alpha");  // by lower-cased name
  EXPECT_EQ((*list)[1].name, "Gamma");
  // The file keeps the order of first saving, and leaves empty members out.
  Json file;
  ASSERT_TRUE(readJSON(paths::jobs(), file).ok());
  // The first saved job stays first in the file, although its new name sorts second in jobs().
  EXPECT_EQ(file["jobs"][0]["id"], a->id);
  EXPECT_FALSE(file["jobs"][1].contains("include"));
  EXPECT_FALSE(file["jobs"][1].contains("checksum"));
  // Index 1 is the job that was not run; the other one does have a lastRun.
  EXPECT_FALSE(file["jobs"][1].contains("lastRun"));
}

TEST_F(JobsStore, HistoryKeepsFiftyNewestFirst) {
  auto j = saveJob(sample());
  ASSERT_TRUE(j.ok());
  // One run more than the limit, so run 1 drops out and 51 down to 2 remain.
  for (int i = 1; i <= 51; i++) ASSERT_TRUE(recordRun(j->id, run(i)).ok());
  auto h = history(j->id);
  ASSERT_TRUE(h.ok());
  ASSERT_EQ(h->size(), 50u);
  EXPECT_EQ(h->front().transfers, 51);
  EXPECT_EQ(h->back().transfers, 2);
  EXPECT_EQ(getJob(j->id)->lastRun->transfers, 51);

  // A damaged history starts again with the next run.
  std::ofstream(paths::history() + "/" + j->id + ".json") << "[{\"startedAt\": 3";
  // Reading reports the damage, whereas recordRun below replaces the broken file with a list of
  // one run.
  EXPECT_FALSE(history(j->id).ok());
  ASSERT_TRUE(recordRun(j->id, run(60)).ok());
  EXPECT_EQ(history(j->id)->size(), 1u);

  EXPECT_EQ(recordRun("ffffffffffff", run(1)).error().message, "no job \"ffffffffffff\"");
  auto unknown = history("ffffffffffff");
  ASSERT_TRUE(unknown.ok());
  EXPECT_TRUE(unknown->empty());
  // The slash makes historyPath give nothing, so the answer is an empty list and no file outside
  // the history folder is read.
  EXPECT_TRUE(history("../jobs")->empty());
}

TEST_F(JobsStore, DeleteRemovesJobAndHistory) {
  auto a = saveJob(sample("a"));
  auto b = saveJob(sample("b"));
  ASSERT_TRUE(a.ok() && b.ok());
  // Only the first job gets a history file, so the two deletes cover both cases.
  ASSERT_TRUE(recordRun(a->id, run(1)).ok());
  std::string hist = paths::history() + "/" + a->id + ".json";
  ASSERT_TRUE(std::filesystem::exists(hist));
  ASSERT_TRUE(deleteJob(a->id).ok());
  EXPECT_FALSE(std::filesystem::exists(hist));
  ASSERT_TRUE(deleteJob(b->id).ok());  // no history file: still fine
  EXPECT_EQ(deleteJob(b->id).error().message, "no job \"" + b->id + "\"");
  EXPECT_TRUE(jobs()->empty());
}

TEST_F(JobsStore, UnreadableFileIsAReadError) {
  // The file is written directly here, not through the store, so its folder must exist first.
  std::filesystem::create_directories(m_root.path());
  // Valid JSON, but "jobs" is a number where a list is needed.
  std::ofstream(paths::jobs()) << "{\"jobs\": 5}";
  auto list = jobs();
  ASSERT_FALSE(list.ok());
  // rfind from position 0 tests for the prefix only, so the cause after it may be worded freely.
  EXPECT_EQ(list.error().message.rfind("read jobs: ", 0), 0u) << list.error().message;
  // The save stops at the failed read, before it could overwrite the file with a list holding just
  // the new job.
  EXPECT_FALSE(saveJob(sample()).ok());
}

// Local wall-clock time of today at h:m (and a number of days later).
SysTime today(int h, int m, int days = 0) {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  local.tm_hour = h;
  local.tm_min = m;
  local.tm_sec = 0;
  // mktime carries a day past the end of the month into the next one.
  local.tm_mday += days;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// Each case passes its own now to due(), so no test has to wait. The cases sit on both sides of
// each limit, such as 59 and 60 minutes, or 7:29 and 7:30.
TEST(JobsDue, Rules) {
  auto job = [](std::optional<Schedule> s, std::optional<SysTime> last) {
    Job j;
    j.schedule = s;
    if (last) {
      store::Run r;
      // The start is the only part of a run that due() looks at.
      r.startedAt = *last;
      j.lastRun = r;
    }
    return j;
  };
  // Taken once, so that offsets such as noon - 60min are exact.
  SysTime noon = today(12, 0);
  struct Case {
    const char* what;
    Job j;
    SysTime now;
    bool due;
  } cases[] = {
      {"no schedule", job(std::nullopt, std::nullopt), noon, false},
      {"disabled", job(Schedule{1, "", false}, std::nullopt), noon, false},
      {"every, never ran", job(Schedule{60, "", true}, std::nullopt), noon, true},
      {"every, 59 minutes", job(Schedule{60, "", true}, noon - 59min), noon, false},
      {"every, 60 minutes", job(Schedule{60, "", true}, noon - 60min), noon, true},
      {"every, last start ahead", job(Schedule{60, "", true}, noon + 120min), noon, false},
      {"every wins over daily", job(Schedule{60, "7:30", true}, noon - 10min), noon, false},
      {"daily, before the time", job(Schedule{0, "7:30", true}, today(7, 0, -1)), today(7, 29),
       false},
      {"daily, at the time", job(Schedule{0, "7:30", true}, today(7, 0, -1)), today(7, 30), true},
      {"daily, ran after the time", job(Schedule{0, "07:30", true}, today(7, 31)), today(23, 0),
       false},
      {"daily, ran before the time", job(Schedule{0, "07:30", true}, today(7, 0)), today(7, 45),
       true},
      {"daily, never ran, waits", job(Schedule{0, "13:00", true}, std::nullopt), noon, false},
      {"daily, never ran, time passed", job(Schedule{0, "11:00", true}, std::nullopt), noon, true},
      {"daily, next day", job(Schedule{0, "07:30", true}, today(7, 31)), today(7, 30, 1), true},
      {"unreadable daily", job(Schedule{0, "7h30", true}, std::nullopt), noon, false},
      {"neither", job(Schedule{0, "", true}, std::nullopt), noon, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.j.due(c.now), c.due) << c.what;
}

}  // namespace
}  // namespace vfs::store
