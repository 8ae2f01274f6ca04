// Resumable copies: a download from an sftp peer (sending at a limited rate) and an upload to
// moto behind a throttling proxy are cut by killing `vantrelfs serve`; the next serve lists them
// paused and resuming continues from the bytes already there. Cancelling discards the partial
// file and the multipart upload. Plus the upload layout and the saved list under kills.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "engine/transfers/resume.h"
#include "engine/transfers/resumeupload.h"
#include "s3admin/client.h"
#include "s3admin/multipart.h"
#include "testsupport/peers.h"
#include "testsupport/s3peers.h"
#include "testsupport/rcloneconf.h"
#include "testsupport/run.h"
#include "testsupport/serve.h"
#include "testsupport/smbd.h"
#include "testsupport/throttle.h"

namespace vfs::engine {
namespace {

using namespace std::chrono_literals;
using OJson = nlohmann::ordered_json;
constexpr int64_t MiB = int64_t(1) << 20;

TEST(ResumeLayout, PartSizesAndTexts) {
  struct Case {
    int64_t size, partSize;
    int parts;
    int64_t last;
  } cases[] = {
      {32 * MiB, 16 * MiB, 2, 16 * MiB},
      {100 * MiB, 16 * MiB, 7, 4 * MiB},
      {1, 16 * MiB, 1, 1},
      {200000000000, 20971520, 9537, 200000000000 - 9536 * int64_t(20971520)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(uploadPartSize(c.size), c.partSize) << c.size;
    EXPECT_EQ(partCount(c.size, c.partSize), c.parts) << c.size;
    EXPECT_EQ(partLen(c.size, c.partSize, c.parts), c.last) << c.size;
  }
  EXPECT_EQ(kResumeThreshold, 33554432);
  EXPECT_EQ(mtimeText(1700000000000000000), "1700000000");
  EXPECT_EQ(mtimeText(1700000000123450000), "1700000000.12345");
  EXPECT_EQ(mtimeText(-1500000000), "-1.5");
  EXPECT_EQ(contentTypeOf("a/b.PNG"), "image/png");
  EXPECT_EQ(contentTypeOf("a.d/noext"), "application/octet-stream");
  EXPECT_EQ(recordFile("/r/uploads", "k").size(), std::string("/r/uploads/").size() + 40 + 5);
}

void makeRandom(const std::string& path, int64_t bytes, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::vector<uint64_t> block(MiB / 8);
  std::ofstream out(path, std::ios::binary);
  for (int64_t done = 0; done < bytes; done += MiB) {
    for (auto& w : block) w = rng();
    out.write(reinterpret_cast<const char*>(block.data()), std::min<int64_t>(MiB, bytes - done));
  }
}
int64_t sizeOf(const std::string& path) {
  struct stat s {};
  return ::stat(path.c_str(), &s) == 0 ? s.st_size : -1;
}
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (auto* e = ::readdir(d))
      if (e->d_name[0] != '.') out.push_back(dir + "/" + e->d_name);
    ::closedir(d);
  }
  return out;
}
bool eventually(const std::function<bool()>& f, std::chrono::seconds wait) {
  auto until = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < until) {
    if (f()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return f();
}

// sftp peer "peer" sending at 8 MiB/s through a proxy that can hold what it sends; moto behind
// a proxy taking 16 MiB/s per connection as rclone.conf remote "s3" with bucket "bkt".
class Resume : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_moto.error(), "");
    std::string ep = m_moto.endpoint();
    m_proxy =
        std::make_unique<test::ThrottleProxy>(std::stoi(ep.substr(ep.rfind(':') + 1)), 16 * MiB);
    test::RclonePeer::Options o{"sftp", m_served.path(), "alice", "secret", {"--bwlimit", "8M"}};
    m_peer = std::make_unique<test::RclonePeer>(o);
    ASSERT_EQ(m_peer->error(), "");
    m_peerGate = std::make_unique<test::ThrottleProxy>(m_peer->port(), 0);
    auto values = m_peer->settings();
    values["port"] = std::to_string(m_peerGate->port());
    m_rclone = test::rcloneSection("peer", "sftp", values);
    m_rclone +=
        "\n[s3]\ntype = s3\nprovider = Other\nendpoint = " + m_proxy->endpoint() +
        "\naccess_key_id = k\nsecret_access_key = s\nregion = us-east-1\nforce_path_style = true\n";
    std::ofstream(m_conf.path() + "/rclone.conf") << m_rclone;
    s3admin::Config cfg;
    cfg.endpoint = ep;
    cfg.credentials = {"k", "s", ""};
    m_moto3 = std::make_unique<s3admin::Client>(s3admin::Client::open(cfg).value());
    s3admin::Request mk;
    mk.method = "PUT";
    mk.bucket = "bkt";
    ASSERT_TRUE(m_moto3->send(m_ctx, mk).ok());
    m_env = test::engineEnv(m_root.path(), m_conf.path() + "/rclone.conf");
    m_session = std::make_unique<test::ServeSession>(m_env);
  }

  // Adds a section to rclone.conf; the next engine reads it.
  void addRemote(const std::string& section) {
    m_rclone += "\n" + section;
    std::ofstream(m_conf.path() + "/rclone.conf") << m_rclone;
  }

  OJson call(const std::string& method, const OJson& params) {
    return m_session->request(++m_nextId, method, params);
  }
  std::string download(const std::string& name, const std::string& to,
                       const std::string& from = "rclone:peer") {
    auto r = call("transfers.copy", {{"source", from},
                                     {"paths", {name}},
                                     {"destination", {{"connection", "local"}, {"path", to}}}});
    return r.contains("result") ? r["result"]["id"].get<std::string>() : r.dump();
  }
  std::string upload(const std::string& path, const std::string& to) {
    auto r = call("transfers.copy", {{"source", "local"},
                                     {"paths", {path}},
                                     {"destination", {{"connection", "rclone:s3"}, {"path", to}}}});
    return r.contains("result") ? r["result"]["id"].get<std::string>() : r.dump();
  }
  std::optional<OJson> event(const std::string& id, const std::function<bool(const OJson&)>& match,
                             std::chrono::seconds wait = 60s) {
    return m_session->waitFor(
        [&](const OJson& j) {
          return j.value("event", "") == "transfer" && j["data"]["id"] == id && match(j["data"]);
        },
        wait);
  }
  std::optional<OJson> state(const std::string& id, const std::string& s,
                             std::chrono::seconds wait = 60s) {
    return event(
        id, [&](const OJson& d) { return d["state"] == s; }, wait);
  }
  // The upload id of the one upload record, and the parts moto holds for it.
  std::string uploadId() {
    auto files = filesIn(m_root.path() + "/uploads");
    if (files.size() != 1) return "";
    auto j = OJson::parse(readFile(files[0]), nullptr, false);
    return j.is_object() ? j.value("uploadId", "") : "";
  }
  std::vector<s3admin::UploadedPart> storedParts(const std::string& key) {
    std::string id = uploadId();
    if (id.empty()) return {};
    auto parts = s3admin::listAllParts(m_ctx, *m_moto3, "bkt", key, id);
    return parts ? *parts : std::vector<s3admin::UploadedPart>{};
  }
  std::string pendingUploads() {
    s3admin::Request r;
    r.bucket = "bkt";
    r.query = {{"uploads", ""}};
    auto resp = m_moto3->send(m_ctx, r);
    if (!resp) return "list failed";
    return resp->body.find("<Upload>") == std::string::npos ? "" : resp->body;
  }
  std::string objectSha(const std::string& key) {
    s3admin::Request r;
    r.bucket = "bkt";
    r.key = key;
    r.maxAnswer = size_t{1} << 30;  // the object's bytes, not an answer about it
    auto resp = m_moto3->send(m_ctx, r);
    if (!resp) return "get failed";
    std::ofstream(m_scratch.path() + "/obj", std::ios::binary) << resp->body;
    return test::fileSha256(m_scratch.path() + "/obj");
  }
  void killEngine() {
    ::kill(m_session->pid(), SIGKILL);
    EXPECT_EQ(m_session->finish(), 128 + SIGKILL);
    auto saved = OJson::parse(readFile(m_root.path() + "/transfers.json"), nullptr, false);
    EXPECT_FALSE(saved.is_discarded()) << readFile(m_root.path() + "/transfers.json");
  }
  // The last event of a transfer so far (for failure messages).
  std::string lastEvent(const std::string& id) {
    std::string last = "no event";
    for (const auto& j : m_session->lines())
      if (j.value("event", "") == "transfer" && j["data"]["id"] == id) last = j.dump();
    return last;
  }
  // A new engine lists the killed one's transfers paused, under new ids: label -> new id.
  std::map<std::string, std::string> restored(const std::vector<std::string>& killedIds) {
    m_session = std::make_unique<test::ServeSession>(m_env);
    auto list = call("transfers.list", {})["result"];
    EXPECT_EQ(list.size(), killedIds.size()) << list.dump();
    std::map<std::string, std::string> ids;
    for (const auto& t : list) {
      EXPECT_EQ(t["state"], "paused");
      EXPECT_EQ(t["error"], "Paused when VantrelFS quit");
      std::string id = t["id"];
      EXPECT_NE(id.find("-r"), std::string::npos) << id;
      for (const auto& old : killedIds) EXPECT_NE(id, old);
      ids[t["label"]] = id;
    }
    return ids;
  }
  // A resumed download counts the bytes it had from its first progress on and ends with the
  // source's content in place, without a partial file or its record.
  void expectDownloadResumed(const std::string& id, int64_t had, const std::string& source,
                             const std::string& dest) {
    auto first = event(
        id, [](const OJson& d) { return d["progress"]["bytes"] > 0; }, 120s);
    ASSERT_TRUE(first) << lastEvent(id);
    EXPECT_GE((*first)["data"]["progress"]["bytes"].get<int64_t>(), had);
    auto done = state(id, "done", 120s);
    ASSERT_TRUE(done) << "the download didn't end";
    EXPECT_EQ((*done)["data"]["progress"]["transfers"], 1);
    EXPECT_EQ((*done)["data"]["progress"]["bytes"], sizeOf(source));
    EXPECT_EQ(test::fileSha256(dest), test::fileSha256(source));
    EXPECT_EQ(sizeOf(dest + ".vantrelfs-partial"), -1);
    EXPECT_EQ(filesIn(m_root.path() + "/partials").size(), 0u);
  }

  Context m_ctx;
  test::MotoServer m_moto;
  std::unique_ptr<test::ThrottleProxy> m_proxy, m_peerGate;
  std::unique_ptr<s3admin::Client> m_moto3;
  test::TempDir m_root, m_conf, m_served, m_src, m_dst, m_scratch;
  std::unique_ptr<test::RclonePeer> m_peer;
  std::unique_ptr<test::ServeSession> m_session;
  std::map<std::string, std::string> m_env;
  std::string m_rclone;
  int64_t m_nextId = 0;
};

TEST_F(Resume, KilledEngineContinuesDownloadAndUploadWhereTheyStopped) {
  // 48 MiB down (above the resumable threshold), 100 MiB up (7 parts of 16 MiB, the last 4 MiB).
  const int64_t downSize = 48 * MiB, upSize = 100 * MiB;
  makeRandom(m_served.path() + "/down.bin", downSize, 1);
  makeRandom(m_src.path() + "/up.bin", upSize, 2);
  std::string partial = m_dst.path() + "/down.bin.vantrelfs-partial";
  // Neither copy can end before the kill, however the machine schedules them: the sftp peer's
  // proxy passes half the download, moto's proxy 80 of the 100 MiB, then both hold.
  m_peerGate->holdAfter(-1, downSize / 2);
  m_proxy->holdAfter(80 * MiB, -1);
  std::string down = download("down.bin", m_dst.path());
  std::string up = upload(m_src.path() + "/up.bin", "bkt/in");
  ASSERT_EQ(down.rfind("t", 0), 0u) << down;
  ASSERT_EQ(up.rfind("t", 0), 0u) << up;
  // Kill once the download is under way and the upload waits at its proxy.
  ASSERT_TRUE(eventually([&] { return sizeOf(partial) >= 8 * MiB; }, 60s)) << sizeOf(partial);
  ASSERT_TRUE(eventually([&] { return m_proxy->holding(); }, 60s)) << m_proxy->bytesUp();
  killEngine();
  int64_t had = sizeOf(partial);
  ASSERT_GE(had, 8 * MiB);
  ASSERT_LT(had, downSize);
  EXPECT_EQ(sizeOf(m_dst.path() + "/down.bin"), -1);
  // What the killed engine's connections still held goes on to the peers, which drop the
  // requests it cut short; only then is it known which parts moto keeps.
  m_proxy->release();
  m_peerGate->release();
  ASSERT_TRUE(eventually(
      [&] { return m_proxy->connections() == 0 && m_peerGate->connections() == 0; }, 60s));
  // Parts end in any order (4 at once): count what is stored, the short last part included.
  auto parts = storedParts("in/up.bin");
  int64_t stored = 0;
  for (const auto& p : parts) stored += p.size;
  ASSERT_FALSE(parts.empty()) << "no part was stored before the kill";
  ASSERT_LT(stored, upSize);
  const int64_t sentBefore = m_proxy->bytesUp();

  auto ids = restored({down, up});
  for (const auto& [label, id] : ids)
    EXPECT_EQ(call("transfers.resume", {{"id", id}})["result"]["ok"], true);
  // The first progress that counts anything already counts the stored parts.
  auto firstUp = event(ids["up.bin"], [](const OJson& d) { return d["progress"]["bytes"] > 0; });
  ASSERT_TRUE(firstUp);
  EXPECT_GE((*firstUp)["data"]["progress"]["bytes"].get<int64_t>(), stored);
  expectDownloadResumed(ids["down.bin"], had, m_served.path() + "/down.bin",
                        m_dst.path() + "/down.bin");
  auto doneUp = state(ids["up.bin"], "done", 120s);
  ASSERT_TRUE(doneUp) << "the upload didn't end";
  EXPECT_EQ((*doneUp)["data"]["progress"]["bytes"], upSize);
  // Only the missing parts went to the peer again.
  EXPECT_LT(m_proxy->bytesUp() - sentBefore, upSize - stored + 2 * MiB);
  EXPECT_EQ(objectSha("in/up.bin"), test::fileSha256(m_src.path() + "/up.bin"));
  EXPECT_EQ(filesIn(m_root.path() + "/uploads").size(), 0u);
  EXPECT_EQ(pendingUploads(), "");

  // The same copies again need no transfer: skipped, nothing counted.
  std::string again = download("down.bin", m_dst.path());
  auto skipped = state(again, "done");
  ASSERT_TRUE(skipped);
  EXPECT_EQ((*skipped)["data"]["progress"]["transfers"], 0);
  EXPECT_EQ(sizeOf(partial), -1);
}

TEST_F(Resume, KilledEngineContinuesADownloadFromSamba) {
  const int64_t size = 40 * MiB;
  test::SmbPeer smb;
  ASSERT_EQ(smb.error(), "");
  makeRandom(smb.dir() + "/down.bin", size, 8);
  smb.adopt();
  // Half the file passes, then the proxy holds the rest until after the kill.
  test::ThrottleProxy gate(smb.port(), 0);
  gate.holdAfter(-1, size / 2);
  auto values = smb.settings();
  values["port"] = std::to_string(gate.port());
  addRemote(test::rcloneSection("smb", "smb", values));
  m_session = std::make_unique<test::ServeSession>(m_env);
  std::string partial = m_dst.path() + "/down.bin.vantrelfs-partial";
  std::string id =
      download(std::string(test::SmbPeer::share()) + "/down.bin", m_dst.path(), "rclone:smb");
  ASSERT_EQ(id.rfind("t", 0), 0u) << id;
  ASSERT_TRUE(eventually([&] { return sizeOf(partial) >= 8 * MiB; }, 60s))
      << sizeOf(partial) << " " << lastEvent(id) << "\n"
      << gate.bytesDown();
  killEngine();
  int64_t had = sizeOf(partial);
  ASSERT_LT(had, size);
  // The server ends the killed engine's session (and the file it had open) once its
  // connection is gone.
  gate.release();
  ASSERT_TRUE(eventually([&] { return gate.connections() == 0; }, 60s));

  auto ids = restored({id});
  EXPECT_EQ(call("transfers.resume", {{"id", ids["down.bin"]}})["result"]["ok"], true);
  expectDownloadResumed(ids["down.bin"], had, smb.dir() + "/down.bin", m_dst.path() + "/down.bin");
  // The peer sent the rest only: far less than the whole file again.
  EXPECT_LT(gate.bytesDown(), size / 2 + (size - had) + 4 * MiB);
}

TEST_F(Resume, CancelDiscardsPartialFileAndMultipartUpload) {
  makeRandom(m_served.path() + "/down.bin", 40 * MiB, 3);
  makeRandom(m_src.path() + "/up.bin", 80 * MiB, 4);
  std::string partial = m_dst.path() + "/sub/down.bin.vantrelfs-partial";
  std::string down = download("down.bin", m_dst.path() + "/sub");
  std::string up = upload(m_src.path() + "/up.bin", "bkt");
  ASSERT_TRUE(eventually([&] { return sizeOf(partial) > 0 && !uploadId().empty(); }, 60s));
  EXPECT_EQ(call("transfers.cancel", {{"id", down}})["result"]["ok"], true);
  EXPECT_EQ(call("transfers.cancel", {{"id", up}})["result"]["ok"], true);
  ASSERT_TRUE(state(down, "cancelled"));
  ASSERT_TRUE(state(up, "cancelled"));
  EXPECT_TRUE(eventually(
      [&] { return sizeOf(partial) == -1 && filesIn(m_root.path() + "/partials").empty(); }, 10s));
  EXPECT_TRUE(eventually(
      [&] { return pendingUploads().empty() && filesIn(m_root.path() + "/uploads").empty(); }, 30s))
      << pendingUploads();
  EXPECT_EQ(sizeOf(m_dst.path() + "/sub/down.bin"), -1);
}

TEST_F(Resume, UploadToABucketAloneFailsAndMovesNeverResume) {
  makeRandom(m_src.path() + "/big.bin", 33554432, 5);
  // A bucket with no key: the file's name makes the key, so the target is bkt/big.bin; the
  // connection's root alone names no bucket.
  std::string id = upload(m_src.path() + "/big.bin", "");
  auto failed = state(id, "failed");
  ASSERT_TRUE(failed);
  std::string e = (*failed)["data"]["error"];
  EXPECT_NE(e.find("can't upload to \"big.bin\": choose a bucket"), std::string::npos) << e;
  // A move of a large file goes through the library: no partial file, no upload record.
  makeRandom(m_served.path() + "/m.bin", 33554432, 6);
  auto r =
      call("transfers.copy", {{"kind", "move"},
                              {"source", "rclone:peer"},
                              {"paths", {"m.bin"}},
                              {"destination", {{"connection", "local"}, {"path", m_dst.path()}}}});
  std::string mv = r["result"]["id"];
  ASSERT_TRUE(eventually(
      [&] {
        return sizeOf(m_dst.path() + "/m.bin.vantrelfs-partial") != -1 ||
               sizeOf(m_dst.path() + "/m.bin") == 33554432;
      },
      60s));
  EXPECT_EQ(sizeOf(m_dst.path() + "/m.bin.vantrelfs-partial"), -1);
  ASSERT_TRUE(state(mv, "done"));
  EXPECT_EQ(sizeOf(m_served.path() + "/m.bin"), -1);
  EXPECT_TRUE(filesIn(m_root.path() + "/partials").empty());
  EXPECT_EQ(sizeOf(m_dst.path() + "/tree/sub/big.bin.vantrelfs-partial"), -1);
}

TEST_F(Resume, FolderDownloadGoesFileByFile) {
  std::string tree = m_served.path() + "/tree";
  std::filesystem::create_directories(tree + "/sub");
  std::filesystem::create_directories(tree + "/empty");
  std::ofstream(tree + "/a.txt") << "a";
  std::ofstream(tree + "/sub/b.txt") << "bb";
  makeRandom(tree + "/sub/big.bin", 33554432, 7);
  // A partial file without a record of its source can't be continued: it starts over.
  std::filesystem::create_directories(m_dst.path() + "/tree/sub");
  std::ofstream(m_dst.path() + "/tree/sub/big.bin.vantrelfs-partial") << std::string(MiB, 'g');
  std::string id = download("tree", m_dst.path());
  auto done = state(id, "done");
  ASSERT_TRUE(done);
  EXPECT_EQ((*done)["data"]["progress"]["transfers"], 3);
  EXPECT_EQ(readFile(m_dst.path() + "/tree/a.txt"), "a");
  EXPECT_EQ(readFile(m_dst.path() + "/tree/sub/b.txt"), "bb");
  EXPECT_TRUE(std::filesystem::is_directory(m_dst.path() + "/tree/empty"));
  EXPECT_EQ(test::fileSha256(m_dst.path() + "/tree/sub/big.bin"),
            test::fileSha256(tree + "/sub/big.bin"));
  // The big file came through a partial file: its record was written and removed again.
  EXPECT_TRUE(std::filesystem::is_directory(m_root.path() + "/partials"));
  EXPECT_TRUE(filesIn(m_root.path() + "/partials").empty());
  EXPECT_EQ(sizeOf(m_dst.path() + "/tree/sub/big.bin.vantrelfs-partial"), -1);
}

// Kills at varied moments while copies are added and end: the saved list always parses.
TEST(ResumeSaved, TransfersFileSurvivesKillsAtAnyMoment) {
  test::TempDir root, src, dst;
  std::ofstream(src.path() + "/f") << "x";
  std::map<std::string, std::string> env{{"VANTRELFS_ROOT", root.path()},
                                         {"VANTRELFS_NO_KEYCHAIN", "1"},
                                         {"VANTRELFS_CACHE", root.path() + "/cache"}};
  for (int round = 0; round < 6; round++) {
    test::ServeSession s(env);
    ASSERT_TRUE(s.started());
    for (int i = 0; i < 20; i++)
      s.send(i + 1, "transfers.copy",
             {{"source", "local"},
              {"paths", {src.path() + "/f"}},
              {"destination",
               {{"connection", "local"}, {"path", dst.path() + "/" + std::to_string(i)}}}});
    std::this_thread::sleep_for(std::chrono::milliseconds(15 * round));
    ::kill(s.pid(), SIGKILL);
    s.finish();
    std::string text = readFile(root.path() + "/transfers.json");
    if (text.empty()) continue;  // killed before the first copy was added
    auto j = OJson::parse(text, nullptr, false);
    EXPECT_TRUE(j.is_array()) << "round " << round << ": " << text;
  }
}

}  // namespace
}  // namespace vfs::engine
