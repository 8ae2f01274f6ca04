// The transfer manager through `vantrelfs serve` (events, queue, pause, resume, cancel) against
// an sftp peer on 127.0.0.1, and its records and checks.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/transfers/transfers.h"
#include "testsupport/peers.h"
#include "testsupport/rcloneconf.h"
#include "testsupport/run.h"
#include "testsupport/serve.h"

namespace vfs::engine {
namespace {

using namespace std::chrono_literals;
using OJson = nlohmann::ordered_json;

void writeFile(const std::string& path, const std::string& body) {
  std::ofstream(path, std::ios::binary) << body;
}
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void makeBig(const std::string& path, size_t mib) {
  std::string block(1 << 20, 'x');
  std::ofstream out(path, std::ios::binary);
  for (size_t i = 0; i < mib; i++) {
    block[0] = static_cast<char>(i);
    out << block;
  }
}

TEST(TransferRecords, Labels) {
  struct Case {
    std::vector<std::string> paths;
    std::string label;
  } cases[] = {
      {{"docs/a.txt"}, "a.txt"},   {{"/docs/sub/"}, "sub"},           {{""}, "/"},
      {{"", "x"}, "/ and 1 more"}, {{"a", "b", "c"}, "a and 2 more"},
  };
  for (const auto& c : cases) EXPECT_EQ(copyLabel(c.paths), c.label);
}

TEST(TransferRecords, ProgressFromStats) {
  Json stats = Json::parse(R"({"bytes":10,"totalBytes":100,"speed":2.5,"eta":null,"transfers":1,
        "totalTransfers":3,"deletes":0,"checks":2,"errors":0,"transferring":[
        {"name":"b","size":50,"bytes":5,"percentage":10,"speed":1.0},
        {"name":"a","size":40,"bytes":4,"percentage":10,"speed":1.5}]})");
  Json j = toJson(progressFromStats(stats));
  EXPECT_EQ(j["bytes"], 10);
  EXPECT_EQ(j["totalBytes"], 100);
  EXPECT_TRUE(j["eta"].is_null());
  EXPECT_EQ(j["checks"], 2);
  ASSERT_EQ(j["current"].size(), 2u);
  EXPECT_EQ(j["current"][0]["name"], "a");
  // Nothing in flight: no "current"; eta kept when the library has one.
  Json k = toJson(progressFromStats(Json{{"eta", 4.0}}));
  EXPECT_FALSE(k.contains("current"));
  EXPECT_EQ(k["eta"], 4.0);
  std::vector<std::string> keys;
  for (auto& [key, v] : k.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"bytes", "totalBytes", "speed", "eta", "transfers",
                                            "totalTransfers", "deletes", "checks", "errors"}));
}

// A serve session with an sftp peer (as rclone.conf remote "peer") limited to 2 MiB/s.
class TransfersServe : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RclonePeer::Options o;
    o.kind = "sftp";
    o.dir = m_served.path();
    o.user = "alice";
    o.pass = "secret";
    o.extra = {"--bwlimit", "2M"};
    m_peer = std::make_unique<test::RclonePeer>(o);
    ASSERT_EQ(m_peer->error(), "");
    // The peer's files take writes only in order.
    writeFile(m_conf.path() + "/rclone.conf",
              test::rcloneSection("peer", *m_peer, "disable_concurrent_writes = true\n"));
    m_env = test::engineEnv(m_root.path(), m_conf.path() + "/rclone.conf");
    m_session = std::make_unique<test::ServeSession>(m_env);
  }

  OJson call(const std::string& method, const OJson& params) {
    return m_session->request(++m_nextId, method, params);
  }
  OJson copy(const std::vector<std::string>& paths, const std::string& to = "in",
             const std::string& kind = "copy") {
    return call("transfers.copy", {{"kind", kind},
                                   {"source", "local"},
                                   {"paths", paths},
                                   {"destination", {{"connection", "rclone:peer"}, {"path", to}}}});
  }
  // The first "transfer" event of id in the given state.
  std::optional<OJson> event(const std::string& id, const std::string& state,
                             std::chrono::seconds wait = 60s) {
    return m_session->waitFor(
        [&](const OJson& j) {
          return j.value("event", "") == "transfer" && j["data"]["id"] == id &&
                 j["data"]["state"] == state;
        },
        wait);
  }
  std::string local(const std::string& name) const { return m_src.path().substr(1) + "/" + name; }
  static std::string error(const OJson& r) { return test::replyError(r); }

  test::TempDir m_root, m_conf, m_served, m_src, m_dst;
  std::unique_ptr<test::RclonePeer> m_peer;
  std::unique_ptr<test::ServeSession> m_session;
  std::map<std::string, std::string> m_env;
  int64_t m_nextId = 0;
};

TEST_F(TransfersServe, CopyEmitsBeforeReplyAndEndsDone) {
  writeFile(m_src.path() + "/a.txt", "hello");
  auto r = copy({local("a.txt")});
  ASSERT_TRUE(r.contains("result")) << r.dump();
  std::string id = r["result"]["id"];
  EXPECT_TRUE(id.rfind("t", 0) == 0 && id.size() > 3 && id.substr(id.size() - 2) == "-1") << id;
  EXPECT_EQ(r["result"]["state"], "queued");
  EXPECT_EQ(r["result"]["label"], "a.txt");
  // The queued event line comes before the reply line.
  const auto& lines = m_session->lines();
  size_t ev = lines.size(), rep = lines.size();
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i].value("event", "") == "transfer" && lines[i]["data"]["id"] == id &&
        ev == lines.size())
      ev = i;
    if (lines[i].contains("id") && lines[i]["id"] == r["id"]) rep = i;
  }
  ASSERT_LT(ev, lines.size());
  EXPECT_LT(ev, rep);
  auto done = event(id, "done");
  ASSERT_TRUE(done) << "no done event";
  EXPECT_EQ((*done)["data"]["progress"]["transfers"], 1);
  EXPECT_TRUE((*done)["data"].contains("endedAt"));
  EXPECT_EQ(readFile(m_served.path() + "/in/a.txt"), "hello");
  // Clear forgets it; listing is then empty.
  EXPECT_EQ(call("transfers.clear", {})["result"]["ok"], true);
  EXPECT_EQ(call("transfers.list", {})["result"].size(), 0u);
}

TEST_F(TransfersServe, RefusalsAndItemFailures) {
  EXPECT_EQ(error(copy({local("x")}, "in", "sync")), "kind must be copy or move");
  EXPECT_EQ(error(copy({}, "in", "move")), "nothing to move");
  for (const char* m : {"transfers.cancel", "transfers.pause", "transfers.resume"})
    EXPECT_EQ(error(call(m, {{"id", "nope"}})), "no transfer \"nope\"") << m;
  // The root fails as a whole connection, a missing item with its path; both joined.
  auto r =
      call("transfers.copy", {{"source", "local"},
                              {"paths", {"", local("missing")}},
                              {"destination", {{"connection", "local"}, {"path", m_src.path()}}}});
  ASSERT_TRUE(r.contains("result")) << r.dump();
  EXPECT_EQ(r["result"]["kind"], "copy");
  EXPECT_EQ(r["result"]["label"], "/ and 1 more");
  auto failed = event(r["result"]["id"], "failed");
  ASSERT_TRUE(failed);
  std::string e = (*failed)["data"]["error"];
  EXPECT_EQ(
      e.rfind("can't copy a whole connection; open it and pick folders\n" + local("missing") + ": ",
              0),
      0u)
      << e;
  // A file into its own folder on one connection.
  writeFile(m_src.path() + "/a.txt", "a");
  r = call("transfers.copy", {{"source", "local"},
                              {"paths", {local("a.txt")}},
                              {"destination", {{"connection", "local"}, {"path", m_src.path()}}}});
  failed = event(r["result"]["id"], "failed");
  ASSERT_TRUE(failed);
  EXPECT_EQ((*failed)["data"]["error"], local("a.txt") + ": can't copy a folder into itself");
  // Resuming a done transfer changes nothing; a failed one runs again (and fails again).
  EXPECT_EQ(call("transfers.resume", {{"id", r["result"]["id"]}})["result"]["ok"], true);
}

TEST_F(TransfersServe, QueuePauseResumeCancel) {
  // Downloads from the peer, whose sending is limited, so pause and cancel land mid-file.
  // b2 is cancelled mid-file and b3 is never waited for: both are big enough that a slow,
  // loaded machine never sees them end first (their size costs nothing).
  const std::vector<std::string> names = {"b1", "b2", "b3", "b4"};
  for (const auto& n : names) makeBig(m_served.path() + "/" + n, n == "b2" || n == "b3" ? 96 : 12);
  std::vector<std::string> ids;
  auto start = [&](const std::string& n) {
    auto r = call("transfers.copy",
                  {{"source", "rclone:peer"},
                   {"paths", {n}},
                   {"destination", {{"connection", "local"}, {"path", m_dst.path()}}}});
    EXPECT_TRUE(r.contains("result")) << r.dump();
    ids.push_back(r.contains("result") ? r["result"]["id"].get<std::string>() : "");
  };
  // Three run; a fourth started then waits.
  for (size_t i = 0; i < 3; i++) start(names[i]);
  for (size_t i = 0; i < 3; i++) ASSERT_TRUE(event(ids[i], "running")) << i;
  start(names[3]);
  ASSERT_TRUE(event(ids[3], "queued"));
  auto list = call("transfers.list", {})["result"];
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0]["id"], ids[3]);  // newest first
  EXPECT_EQ(list[0]["state"], "queued");
  for (size_t i = 1; i < 4; i++) EXPECT_EQ(list[i]["state"], "running") << i;

  // Pausing the queued one says so at once.
  EXPECT_EQ(call("transfers.pause", {{"id", ids[3]}})["result"]["ok"], true);
  ASSERT_TRUE(event(ids[3], "paused"));
  // A running one pauses mid-file, once some bytes went.
  ASSERT_TRUE(m_session->waitFor(
      [&](const OJson& j) {
        return j.value("event", "") == "transfer" && j["data"]["id"] == ids[0] &&
               j["data"]["progress"]["bytes"] > 0;
      },
      60s));
  EXPECT_EQ(call("transfers.pause", {{"id", ids[0]}})["result"]["ok"], true);
  auto paused = event(ids[0], "paused");
  ASSERT_TRUE(paused);
  EXPECT_LT((*paused)["data"]["progress"]["bytes"].get<int64_t>(), int64_t(12) << 20);
  // Cancel a running one mid-file.
  EXPECT_EQ(call("transfers.cancel", {{"id", ids[1]}})["result"]["ok"], true);
  ASSERT_TRUE(event(ids[1], "cancelled"));
  // Clear keeps paused ones.
  call("transfers.clear", {});
  list = call("transfers.list", {})["result"];
  std::vector<std::string> states;
  for (auto& t : list) states.push_back(t["state"]);
  EXPECT_EQ(std::count(states.begin(), states.end(), "paused"), 2);
  EXPECT_EQ(std::count(states.begin(), states.end(), "cancelled"), 0);
  // Resume the paused ones; they come back queued and finish.
  EXPECT_EQ(call("transfers.resumeAll", {})["result"]["ok"], true);
  ASSERT_TRUE(event(ids[3], "queued"));
  ASSERT_TRUE(event(ids[3], "done", 120s));
  ASSERT_TRUE(event(ids[0], "done", 120s));
  EXPECT_TRUE(readFile(m_dst.path() + "/b1") == readFile(m_served.path() + "/b1"));
}

TEST_F(TransfersServe, UnfinishedCopiesComeBackPausedInTheNextSession) {
  makeBig(m_served.path() + "/big", 12);
  auto r =
      call("transfers.copy", {{"source", "rclone:peer"},
                              {"paths", {"big"}},
                              {"destination", {{"connection", "local"}, {"path", m_dst.path()}}}});
  ASSERT_TRUE(r.contains("result")) << r.dump();
  std::string first = r["result"]["id"];
  ASSERT_TRUE(event(first, "running", 10s));
  EXPECT_EQ(call("transfers.pause", {{"id", first}})["result"]["ok"], true);
  ASSERT_TRUE(event(first, "paused"));
  auto saved = OJson::parse(readFile(m_root.path() + "/transfers.json"), nullptr, false);
  ASSERT_TRUE(saved.is_array() && saved.size() == 1u) << saved.dump();
  EXPECT_EQ(saved[0]["label"], "big");
  EXPECT_EQ(saved[0]["request"]["kind"], "copy");
  EXPECT_EQ(saved[0]["createdAt"], r["result"]["createdAt"]);

  // The next engine lists it paused under a new id, and sends no event for it.
  m_session.reset();
  m_session = std::make_unique<test::ServeSession>(m_env);
  auto list = call("transfers.list", {})["result"];
  ASSERT_EQ(list.size(), 1u) << list.dump();
  std::string restored = list[0]["id"];
  EXPECT_EQ(restored.size(), std::string("t20250102030405-r1").size()) << restored;
  EXPECT_EQ(restored.substr(restored.size() - 3), "-r1");
  EXPECT_EQ(list[0]["state"], "paused");
  EXPECT_EQ(list[0]["error"], "Paused when VantrelFS quit");
  EXPECT_EQ(list[0]["createdAt"], r["result"]["createdAt"]);
  for (const auto& line : m_session->lines()) EXPECT_FALSE(line.contains("event")) << line.dump();
  // New transfers count on from the restored ones.
  writeFile(m_src.path() + "/small", "s");
  auto next = copy({local("small")});
  std::string nextId = next["result"]["id"];
  EXPECT_EQ(nextId.substr(nextId.size() - 2), "-2");
  // Resumed, it runs its copy again to the end; then nothing is left to save.
  EXPECT_EQ(call("transfers.resume", {{"id", restored}})["result"]["ok"], true);
  ASSERT_TRUE(event(restored, "done", 120s));
  ASSERT_TRUE(event(nextId, "done", 60s));
  EXPECT_TRUE(readFile(m_dst.path() + "/big") == readFile(m_served.path() + "/big"));
  call("transfers.list", {});  // after both ends were saved
  EXPECT_EQ(readFile(m_root.path() + "/transfers.json"), "[]");
}

TEST(TransfersCommand, CpCopiesWithoutProgressLineOffTerminal) {
  test::TempDir root, from, to;
  writeFile(from.path() + "/f.txt", "twelve bytes");
  std::map<std::string, std::string> env{{"VANTRELFS_ROOT", root.path()},
                                         {"VANTRELFS_NO_KEYCHAIN", "1"},
                                         {"VANTRELFS_CACHE", root.path() + "/cache"}};
  auto r = test::runEngine({"cp", from.path() + "/f.txt", to.path()}, "", env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "copied 1 files, 12 B\n");
  EXPECT_EQ(r.err.find('\r'), std::string::npos);
  EXPECT_EQ(readFile(to.path() + "/f.txt"), "twelve bytes");
  // A terminal command's manager keeps no file.
  EXPECT_FALSE(std::ifstream(root.path() + "/transfers.json").good());
  r = test::runEngine({"mv", from.path() + "/f.txt", to.path() + "/sub"}, "", env);
  EXPECT_EQ(r.status, 0) << r.err;
  // A move on one disk is a rename; it still moved one file.
  EXPECT_EQ(r.out, "moved 1 files, 12 B\n");
  EXPECT_FALSE(std::ifstream(from.path() + "/f.txt").good());
  EXPECT_EQ(readFile(to.path() + "/sub/f.txt"), "twelve bytes");
  // A failed copy fails the command with its state and error.
  r = test::runEngine({"cp", from.path() + "/f.txt", to.path()}, "", env);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("error: failed: ", 0), 0u) << r.err;
  r = test::runEngine({"cp", "local:a", "rclone:x:b", to.path()}, "", env);
  EXPECT_EQ(r.err, "error: sources must all be on one connection\n");
}

// A move the storage makes in one step (a rename here) counts the file it moved, as a copy does.
TEST(TransfersCommand, JsonMoveCountsTheFileItRenamed) {
  test::TempDir root, from, to;
  writeFile(from.path() + "/f.bin", std::string(9400, 'm'));
  writeFile(from.path() + "/g.bin", std::string(600, 'g'));
  std::map<std::string, std::string> env{{"VANTRELFS_ROOT", root.path()},
                                         {"VANTRELFS_NO_KEYCHAIN", "1"},
                                         {"VANTRELFS_CACHE", root.path() + "/cache"}};
  struct Case {
    std::vector<std::string> args;
    int transfers;
    int bytes;
  } cases[] = {
      {{"--json", "mv", from.path() + "/f.bin", to.path()}, 1, 9400},
      {{"--json", "mv", from.path() + "/g.bin", to.path() + "/sub"}, 1, 600},
      {{"--json", "mv", to.path() + "/f.bin", to.path() + "/sub/g.bin", from.path()}, 2, 10000},
  };
  for (const auto& c : cases) {
    auto r = test::runEngine(c.args, "", env);
    ASSERT_EQ(r.status, 0) << r.err;
    Json j = Json::parse(r.out);
    EXPECT_EQ(j["state"], "done") << r.out;
    EXPECT_EQ(j["progress"]["transfers"], c.transfers) << r.out;
    EXPECT_EQ(j["progress"]["totalTransfers"], c.transfers) << r.out;
    EXPECT_EQ(j["progress"]["bytes"], c.bytes) << r.out;
  }
  EXPECT_EQ(readFile(from.path() + "/f.bin"), std::string(9400, 'm'));
  EXPECT_EQ(readFile(from.path() + "/g.bin"), std::string(600, 'g'));
}

}  // namespace
}  // namespace vfs::engine
