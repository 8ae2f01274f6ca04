// Jobs end to end: plans against what runs then do, the jobs commands and the scheduler, serve's
// job events, and several processes sharing the job store at once. Runs go from local folders
// to an sftp peer on 127.0.0.1 (the rclone.conf remote "peer").
#include "engine/transfers/jobs.h"
#include "engine/transfers/jobsplan.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utime.h>

#include <gtest/gtest.h>

#include "testsupport/peers.h"
#include "testsupport/rcloneconf.h"
#include "testsupport/run.h"
#include "testsupport/serve.h"

namespace vfs::engine {
namespace {

using namespace std::chrono_literals;
using OJson = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Parent folders are made as needed. An mtime of 0 means "leave the time of writing", so the file
// counts as new; any other value is set in whole seconds.
void writeFile(const std::string& path, const std::string& body, time_t mtime = 0) {
  fs::create_directories(fs::path(path).parent_path());
  // The stream is a temporary that closes at the end of this statement. The content must be
  // flushed before utime runs below, or a later write would move the time again.
  std::ofstream(path, std::ios::binary) << body;
  if (mtime) {
    struct utimbuf t {
      mtime, mtime
    };
    ::utime(path.c_str(), &t);
  }
}
// A file that can't be opened reads as "", so a comparison with expected content fails with a
// readable difference instead of an exception.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each row feeds one pair of file states to needsTransfer. The rows follow its order of decisions:
// sizes first, then the checksum setting, then times within the window, then hashes.
TEST(JobsPlanRule, NeedsTransfer) {
  SysTime t0 = SysTime{} + std::chrono::hours(24 * 365 * 50);
  // Times are given as seconds after t0, so f(1, 0) against f(1, 5) is a pair of one-byte files 5
  // s apart: outside a window of 1 s, inside one of 10 s. The modification time is always marked
  // as present.
  auto f = [&](int64_t size, int secs, std::string hash = "") {
    return FileState{size, t0 + std::chrono::seconds(secs), true, std::move(hash)};
  };
  struct Case {
    const char* what;
    FileState src, dst;
    bool checksum, modTimes;
    std::chrono::nanoseconds window;
    bool hashKnown, need;
  } cases[] = {
      {"sizes differ", f(1, 0), f(2, 0), false, true, 1ns, false, true},
      {"same size and time", f(1, 0), f(1, 0), false, true, 1ns, false, false},
      {"time within the window", f(1, 0), f(1, 0), false, true, 1s, false, false},
      {"time differs, no hash", f(1, 0), f(1, 5), false, true, 1s, false, true},
      {"time differs, equal hash", f(1, 0, "aa"), f(1, 5, "aa"), false, true, 1s, true, false},
      {"time differs, other hash", f(1, 0, "aa"), f(1, 5, "bb"), false, true, 1s, true, true},
      {"no mod times kept", f(1, 0), f(1, 9), false, false, 1s, false, false},
      {"checksum equal, times differ", f(1, 0, "aa"), f(1, 9, "aa"), true, true, 1s, true, false},
      {"checksum differs, same time", f(1, 0, "aa"), f(1, 0, "bb"), true, true, 1s, true, true},
      {"checksum without common hash", f(1, 0), f(1, 9), true, true, 1s, false, false},
      {"unknown size, same time", f(-1, 0), f(5, 0), false, true, 1s, false, false},
  };
  // The row's description is printed on failure, since the line number is the same for each row.
  for (const auto& c : cases)
    EXPECT_EQ(needsTransfer(c.src, c.dst, c.checksum, c.modTimes, c.window, c.hashKnown), c.need)
        << c.what;
}

// The list of changes is capped but the totals are not. The loop runs to kMaxChanges inclusive, so
// it records one add more than the list holds, and the delete after it also arrives at a full
// list.
TEST(JobsPlanRule, PlanCountsPastTheListedChanges) {
  Plan p;
  for (size_t i = 0; i <= Plan::kMaxChanges; i++)
    p.record({"add", "f" + std::to_string(i), i == 0 ? -1 : 2, ""});
  p.record({"delete", "old", 7, ""});
  EXPECT_EQ(p.changes.size(), Plan::kMaxChanges);
  EXPECT_TRUE(p.truncated);
  EXPECT_EQ(p.adds, 5001);
  EXPECT_EQ(p.deletes, 1);
  // 5001 adds of which the first has size -1, so 5000 files of 2 bytes give 10000. The 7 bytes of
  // the deleted file aren't added, because bytes counts only what would be sent.
  EXPECT_EQ(p.bytes, 2 * 5000);  // the unknown size counts 0
  // The unknown size is counted as 0 in the total but stays -1 in the listed change, so a reader
  // can tell it from an empty file.
  EXPECT_EQ(toJson(p.changes[0])["size"], -1);
}

// Local folders, an sftp peer as the rclone.conf remote "peer", and a data folder of its own.
class JobsEngine : public ::testing::Test {
 protected:
  // Split from start so that a derived fixture can bring up the same setup with other peer
  // options.
  void SetUp() override { start({}); }
  void start(std::vector<std::string> extra) {
    test::RclonePeer::Options o{"sftp", m_served.path(), "alice", "secret", std::move(extra)};
    m_peer = std::make_unique<test::RclonePeer>(o);
    ASSERT_EQ(m_peer->error(), "");
    // Written after the peer has started, because the section is built from the running peer
    // object.
    writeFile(m_conf.path() + "/rclone.conf",
              test::rcloneSection("peer", *m_peer, "disable_concurrent_writes = true\n"));
    // Every engine started by a test gets this environment, so they all share one data folder and
    // one rclone.conf. That is what lets one process see the jobs another one saved.
    m_env = test::engineEnv(m_root.path(), m_conf.path() + "/rclone.conf");
  }
  test::RunResult run(std::vector<std::string> args, const std::string& input = "") {
    return test::runEngine(args, input, m_env);
  }
  // The result of `call`, or the failure's message as {"error": …}.
  OJson call(const std::string& method, const OJson& params) {
    // Goes through the command line with JSON output; a nonzero exit turns into an "error" member
    // so that a test can check the message without a separate path.
    auto r = run({"--json", "call", method, params.dump()});
    if (r.status != 0) return OJson{{"error", r.err}};
    return OJson::parse(r.out);
  }
  // No id is given, so saving the result creates a job; passing back what jobs.save returned
  // changes the existing one.
  OJson job(const std::string& name, const std::string& mode, const std::string& dst) {
    return {{"name", name},
            {"mode", mode},
            {"source", {{"connection", "local"}, {"path", m_src.path()}}},
            {"destination", {{"connection", "rclone:peer"}, {"path", dst}}}};
  }

  // Members are destroyed in reverse order, so the peer below goes away before the folder it
  // serves is removed. Keep the folders declared ahead of it.
  test::TempDir m_root, m_conf, m_served, m_src;
  std::unique_ptr<test::RclonePeer> m_peer;
  std::map<std::string, std::string> m_env;
};

// Each file stands for one decision of the plan, and the run that follows must agree with the plan
// in its counts, in the files on the peer and in the recorded history.
TEST_F(JobsEngine, PlanMatchesWhatTheRunDoes) {
  // One fixed time for both sides, so that a file written twice with it compares as unchanged
  // however long the test takes.
  const time_t old = 1600000000;
  writeFile(m_src.path() + "/a.txt", "new file");
  writeFile(m_src.path() + "/same.txt", "same", old);
  writeFile(m_src.path() + "/touched.txt", "touch", old);
  writeFile(m_src.path() + "/sub/c.txt", "longer than before");
  writeFile(m_src.path() + "/skip.log", "excluded");
  writeFile(m_served.path() + "/dst/same.txt", "same", old);
  // Equal size with a time 3600 s apart makes planJob ask for the hashes. With a common hash type
  // only the time needs setting; without one the file counts as an update. The test therefore
  // reads the number of updates from the plan instead of fixing it.
  writeFile(m_served.path() + "/dst/touched.txt", "touch", old + 3600);  // same content, other time
  // 5 bytes here against 18 at the source, so the size alone decides for an update.
  writeFile(m_served.path() + "/dst/sub/c.txt", "short", old);
  writeFile(m_served.path() + "/dst/old.txt", "gone");
  // The filter applies to both listings, so this file is unseen at the destination and a sync must
  // not delete it.
  writeFile(m_served.path() + "/dst/keep.log", "excluded at the destination too");

  OJson j = job("Backup", "sync", "dst");
  j["exclude"] = {"*.log"};
  auto saved = call("jobs.save", j);
  ASSERT_TRUE(saved.contains("id")) << saved.dump();

  // The job was saved as "Backup"; finding it by "backup" shows that names match without regard to
  // case. The plan below is asked for by id and the run by name.
  auto plan = run({"jobs", "plan", "backup"});
  ASSERT_EQ(plan.status, 0) << plan.err;
  EXPECT_NE(plan.out.find("+ a.txt\n"), std::string::npos) << plan.out;
  EXPECT_NE(plan.out.find("* sub/c.txt\n"), std::string::npos) << plan.out;
  EXPECT_NE(plan.out.find("- old.txt\n"), std::string::npos) << plan.out;
  EXPECT_EQ(plan.out.find("same.txt"), std::string::npos) << plan.out;
  EXPECT_EQ(plan.out.find(".log"), std::string::npos) << plan.out;
  auto planned = OJson::parse(run({"--json", "jobs", "plan", saved["id"]}).out);
  EXPECT_EQ(planned["adds"], 1);
  EXPECT_EQ(planned["deletes"], 1);
  // The leading newline ties the match to the start of the totals line.
  std::string totals =
      "\n1 to add, " + std::to_string(planned["updates"].get<int>()) + " to update, 1 to delete (";
  EXPECT_NE(plan.out.find(totals), std::string::npos) << plan.out;

  auto ran = run({"jobs", "run", "Backup"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  // The run reports files transferred without telling adds from updates, so the plan's two counts
  // are summed. touched.txt is where they could part: the plan may count it only if the library
  // really sends it.
  int64_t transfers = planned["adds"].get<int64_t>() + planned["updates"].get<int64_t>();
  // rfind with position 0 tests for a prefix; the rest of the line is left open.
  EXPECT_EQ(ran.out.rfind("Backup: " + std::to_string(transfers) + " transferred, 1 deleted, ", 0),
            0u)
      << ran.out;
  EXPECT_EQ(readFile(m_served.path() + "/dst/sub/c.txt"), "longer than before");
  EXPECT_FALSE(fs::exists(m_served.path() + "/dst/old.txt"));
  EXPECT_TRUE(fs::exists(m_served.path() + "/dst/keep.log"));
  EXPECT_FALSE(fs::exists(m_served.path() + "/dst/skip.log"));

  auto history = call("jobs.history", {{"id", saved["id"]}});
  ASSERT_EQ(history.size(), 1u) << history.dump();
  EXPECT_EQ(history[0]["trigger"], "manual");
  EXPECT_EQ(history[0]["ok"], true);
  EXPECT_EQ(history[0]["transfers"], transfers);
  EXPECT_EQ(history[0]["deletes"], 1);
  auto list = run({"jobs"});
  EXPECT_EQ(list.out.rfind("ID", 0), 0u);
  EXPECT_NE(list.out.find("Backup"), std::string::npos);
  // A job without a run would show "never" in the last column, so its absence shows that the run
  // was recorded.
  EXPECT_EQ(list.out.find("never"), std::string::npos) << list.out;

  // Nothing left to do, by times and by checksum.
  EXPECT_NE(run({"jobs", "plan", "Backup"}).out.find("0 to add, 0 to update, 0 to delete (0 B)"),
            std::string::npos);
  // The saved object carries its id, so this switches the same job to comparing by checksum. After
  // the sync, equal files must give an empty plan by this rule too.
  saved["checksum"] = true;
  ASSERT_TRUE(call("jobs.save", saved).contains("id"));
  EXPECT_EQ(OJson::parse(run({"--json", "jobs", "plan", "Backup"}).out)["changes"].size(), 0u);

  // A copy job of the same folders would delete nothing.
  writeFile(m_served.path() + "/dst2/extra.txt", "x");
  ASSERT_TRUE(call("jobs.save", job("Copy", "copy", "dst2")).contains("id"));
  auto copyPlan = OJson::parse(run({"--json", "jobs", "plan", "Copy"}).out);
  EXPECT_EQ(copyPlan["deletes"], 0);
  // This job has no exclude rule, so skip.log counts along with a.txt, same.txt, touched.txt and
  // sub/c.txt. extra.txt, found only at the destination, stays out of the plan because only a sync
  // deletes.
  EXPECT_EQ(copyPlan["adds"], 5);
}

// Failures must reach the user as short messages, and one before a job is saved must leave nothing
// behind, while one during a run must be kept in the history.
TEST_F(JobsEngine, CommandFailures) {
  EXPECT_EQ(run({"jobs"}).out, "ID  NAME  MODE  LAST RUN\n");
  EXPECT_EQ(OJson::parse(run({"--json", "jobs"}).out), OJson::array());
  EXPECT_EQ(run({"jobs", "run", "nope"}).err, "error: no job \"nope\"\n");
  OJson bad = job("Daily", "copy", "d");
  // One step past the last valid time of day, 23:59, although its shape is right.
  bad["schedule"] = {{"daily", "24:00"}, {"enabled", true}};
  EXPECT_NE(call("jobs.save", bad)["error"].get<std::string>().find("daily time must be HH:MM"),
            std::string::npos);

  OJson missing = job("Missing", "sync", "m");
  // The folder is missing, not the connection, so the job can be saved and fails only when it
  // runs.
  missing["source"]["path"] = m_src.path() + "/not-there";
  auto saved = call("jobs.save", missing);
  auto r = run({"jobs", "run", "missing"});
  EXPECT_EQ(r.status, 1);
  // The library's own message doesn't say which end is missing. The "source: " part comes from
  // runMode, which lists the source after such a failure.
  EXPECT_NE(r.err.find("error: failed: source: directory not found\n"), std::string::npos) << r.err;
  auto history = call("jobs.history", {{"id", saved["id"]}});
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["ok"], false);
  EXPECT_NE(run({"jobs"}).out.find(" (failed)"), std::string::npos);

  EXPECT_EQ(call("jobs.delete", {{"id", saved["id"]}})["ok"], true);
  // Deleting a job takes its runs along; asking for the history of an unknown id gives an empty
  // list and no error.
  EXPECT_EQ(call("jobs.history", {{"id", saved["id"]}}), OJson::array());
  // Also shows that the job with the bad daily time was never stored.
  EXPECT_EQ(call("jobs.list", OJson::object()), OJson::array());
}

// One pass of the scheduler over a job that is due, one that is due but can't start copying, and
// one whose schedule is switched off.
TEST_F(JobsEngine, SchedulerRunsDueJobsOnce) {
  writeFile(m_src.path() + "/a.txt", "a");
  OJson due = job("Every minute", "copy", "every");
  due["schedule"] = {{"every", 1}, {"enabled", true}};
  OJson badFilter = job("Bad filter", "copy", "bad");
  // The bracket is never closed, so building the filter fails before any file is touched.
  badFilter["include"] = {"[a"};
  badFilter["schedule"] = {{"every", 1}, {"enabled", true}};
  OJson off = job("Off", "copy", "off");
  off["schedule"] = {{"every", 1}, {"enabled", false}};
  for (const auto& j : {due, badFilter, off}) ASSERT_TRUE(call("jobs.save", j).contains("id"));

  auto first = run({"scheduler"});
  EXPECT_EQ(first.status, 0) << first.err;
  // In start order (the order of the list): the failed run, then the done one.
  std::istringstream lines(first.err);
  std::string l1, l2, l3;
  std::getline(lines, l1);
  std::getline(lines, l2);
  // A third line would mean that the disabled job ran or that a job ran twice.
  EXPECT_FALSE(std::getline(lines, l3)) << first.err;
  EXPECT_EQ(l1.rfind("Bad filter: failed filters: ", 0), 0u) << first.err;
  EXPECT_EQ(l2, "Every minute: done ");
  EXPECT_EQ(readFile(m_served.path() + "/every/a.txt"), "a");
  EXPECT_FALSE(fs::exists(m_served.path() + "/off"));
  auto jobs = call("jobs.list", OJson::object());
  for (const auto& j : jobs)
    if (j["name"] == "Every minute") EXPECT_EQ(j["lastRun"]["trigger"], "schedule");

  // Both jobs ran less than a minute ago, so neither is due. The failed run counts as a run too;
  // otherwise "Bad filter" would be tried again on each pass.
  auto again = run({"scheduler"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "");
}

// A slow peer keeps a run going long enough to ask for it twice.
class JobsServe : public JobsEngine {
 protected:
  // At 1 MiB per second the 3 MiB file of the test below takes about three seconds, time enough
  // for a second request and a pause to arrive in mid-run.
  void SetUp() override { start({"--bwlimit", "1M"}); }
};

TEST_F(JobsServe, RunsEventsAndTheWatcher) {
  std::string big(3 << 20, 'x');
  writeFile(m_src.path() + "/big.bin", big);
  test::ServeSession s(m_env);
  int64_t id = 0;
  // Each request takes a fresh id, so that a reply can't be mistaken for that of an earlier one.
  auto ask = [&](const std::string& method, const OJson& params) {
    return s.request(++id, method, params);
  };
  auto saved = ask("jobs.save", job("Slow", "sync", "slow"))["result"];
  ASSERT_TRUE(saved.contains("id")) << saved.dump();
  auto first = ask("jobs.run", {{"id", saved["id"]}});
  ASSERT_TRUE(first.contains("result")) << first.dump();
  EXPECT_EQ(first["result"]["kind"], "sync");
  EXPECT_EQ(first["result"]["label"], "Slow");
  EXPECT_EQ(first["result"]["jobId"], saved["id"]);
  // runJob finds the first run queued or running under the same job id and refuses to add another.
  EXPECT_EQ(ask("jobs.run", {{"id", saved["id"]}})["error"]["message"], "Slow is already running");
  EXPECT_EQ(ask("jobs.run", {{"id", "nope"}})["error"]["message"], "no job \"nope\"");

  // A paused run is recorded as failed and lets the job run again.
  std::string paused = first["result"]["id"];
  // Waits until the run has really begun, because only a run that has started goes through
  // finishRun and leaves an entry in the history.
  ASSERT_TRUE(s.waitFor(
      [&](const OJson& l) {
        return l.value("event", "") == "transfer" && l["data"]["id"] == paused &&
               l["data"]["state"] == "running";
      },
      60s));
  EXPECT_EQ(ask("transfers.pause", {{"id", paused}})["result"]["ok"], true);
  // The history is read only after the paused state is reported, when the run has ended and its
  // outcome is stored.
  ASSERT_TRUE(s.waitFor(
      [&](const OJson& l) {
        return l.value("event", "") == "transfer" && l["data"]["id"] == paused &&
               l["data"]["state"] == "paused";
      },
      60s));
  auto stopped = ask("jobs.history", {{"id", saved["id"]}})["result"];
  ASSERT_EQ(stopped.size(), 1u);
  EXPECT_EQ(stopped[0]["ok"], false);
  // Whatever error the interrupted library call gave, the run function replaces it by the plain
  // cancellation once its context is cancelled.
  EXPECT_EQ(stopped[0]["error"], "cancelled");
  // A paused transfer is neither queued nor running, so it doesn't block a new run of its job.
  auto second = ask("jobs.run", {{"id", saved["id"]}});
  ASSERT_TRUE(second.contains("result")) << second.dump();

  std::string tid = second["result"]["id"];
  auto done = s.waitFor(
      [&](const OJson& l) {
        return l.value("event", "") == "transfer" && l["data"]["id"] == tid &&
               l["data"]["state"] == "done";
      },
      60s);
  ASSERT_TRUE(done) << "no done event";
  // The job event came before the run's last transfer event.
  const auto& lines = s.lines();
  // The size of the list stands for "not found", a position no real line can have.
  size_t jobAt = lines.size(), doneAt = lines.size();
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i].value("event", "") == "job" && lines[i]["data"] == saved["id"] &&
        jobAt == lines.size())
      jobAt = i;
    if (lines[i] == *done) doneAt = i;
  }
  EXPECT_LT(jobAt, doneAt);
  EXPECT_EQ(readFile(m_served.path() + "/slow/big.bin").size(), big.size());
  // Never kept with the saved transfers.
  EXPECT_EQ(readFile(m_root.path() + "/transfers.json").find("Slow"), std::string::npos);

  // Let the watcher see this engine's own changes (its first look only notes the file's time),
  // then count what a terminal run brings.
  std::this_thread::sleep_for(4s);
  ASSERT_TRUE(
      ask("hello", OJson::object()).contains("result"));  // reads every line written before it
  // Counts over all lines read so far, so the result is a baseline to compare with and not the
  // number of new events.
  auto countJobs = [&] {
    size_t n = 0;
    for (const auto& l : s.lines()) n += l.value("event", "") == "jobs";
    return n;
  };
  size_t before = countJobs();
  ASSERT_TRUE(call("jobs.save", job("Quick", "copy", "quick")).contains("id"));
  ASSERT_EQ(run({"jobs", "run", "quick"}).status, 0);
  // The predicate counts events as it goes and holds only for one beyond the baseline: with 2 seen
  // before, the third satisfies it.
  size_t seen = 0;
  auto next = s.waitFor(
      [&](const OJson& l) { return l.value("event", "") == "jobs" && ++seen > before; }, 10s);
  EXPECT_TRUE(next) << "no jobs event after a terminal run";
  auto history = ask("jobs.history", {{"id", saved["id"]}})["result"];
  // The newest run comes first: the completed one, then the paused one. The run of "Quick" belongs
  // to another job and doesn't show here.
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0]["trigger"], "manual");
  EXPECT_EQ(history[0]["ok"], true);
  EXPECT_EQ(history[1]["ok"], false);
}

// A job another process saves right after serve starts, before the watcher would have looked
// for the first time, reaches the "jobs" event: with jobs.json there at start and without it.
TEST_F(JobsEngine, TheWatcherSeesAChangeMadeRightAfterStart) {
  for (bool existed : {true, false}) {
    // A data folder of its own for each round, so the second one really starts without jobs.json.
    test::TempDir root;
    auto env = m_env;
    env["VANTRELFS_ROOT"] = root.path();
    if (existed) writeFile(root.path() + "/jobs.json", R"({"jobs": []})");
    test::ServeSession s(env);
    // The reply shows that serve is reading requests, and so that the watcher has taken its first
    // look. The write that follows can't slip in ahead of it.
    ASSERT_TRUE(s.request(1, "hello", OJson::object()).contains("result"));
    writeFile(root.path() + "/jobs.json",
              R"({"jobs": [{"id": "j1", "name": "Elsewhere", "mode": "copy"}]})");
    // The watcher looks every 3 s, so 30 s leaves ample room on a slow machine.
    EXPECT_TRUE(s.waitFor([](const OJson& l) { return l.value("event", "") == "jobs"; }, 30s))
        << (existed ? "changed" : "created") << " right after start, never reported";
  }
}

// The scheduler, a terminal run and serve saving jobs at the same time lose no job and no run.
TEST_F(JobsEngine, ProcessesShareTheStore) {
  writeFile(m_src.path() + "/a.txt", "a");
  std::vector<std::string> dueIds;
  // Never run and scheduled every minute, these three are due as soon as the scheduler looks.
  for (int i = 0; i < 3; i++) {
    OJson j = job("Due " + std::to_string(i), "copy", "due" + std::to_string(i));
    j["schedule"] = {{"every", 1}, {"enabled", true}};
    dueIds.push_back(call("jobs.save", j)["id"]);
  }
  std::string manual = call("jobs.save", job("Manual", "copy", "manual"))["id"];

  test::ServeSession s(m_env);
  // Filled in by the two threads and read only after they are joined, so no lock is needed.
  test::RunResult sched, term;
  std::thread a([&] { sched = run({"scheduler"}); });
  std::thread b([&] { term = run({"jobs", "run", "Manual"}); });
  const int kSaved = 15;
  // All requests are sent before any reply is awaited, which keeps serve writing the store while
  // the other two processes record their runs.
  for (int i = 0; i < kSaved; i++)
    s.send(100 + i, "jobs.save", job("Saved " + std::to_string(i), "copy", "x"));
  for (int i = 0; i < kSaved; i++) {
    auto r = s.reply(100 + i, 60s);
    ASSERT_TRUE(r && r->contains("result")) << (r ? r->dump() : "no reply");
  }
  a.join();
  b.join();
  EXPECT_EQ(sched.status, 0) << sched.err;
  EXPECT_EQ(term.status, 0) << term.err;

  auto jobs = call("jobs.list", OJson::object());
  // Three due jobs, the manual one and 15 saved through serve make 19. A process that wrote back
  // an outdated copy of the store would drop some of them.
  EXPECT_EQ(jobs.size(), 4u + kSaved);
  // Exactly one: 0 would be a lost record, 2 a job started twice.
  for (const auto& id : dueIds) EXPECT_EQ(call("jobs.history", {{"id", id}}).size(), 1u) << id;
  EXPECT_EQ(call("jobs.history", {{"id", manual}}).size(), 1u);
  for (const auto& j : jobs)
    if (j["name"].get<std::string>().rfind("Due", 0) == 0 || j["name"] == "Manual")
      EXPECT_TRUE(j.contains("lastRun"));
}

}  // namespace
}  // namespace vfs::engine
