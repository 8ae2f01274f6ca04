// Folder copies that go file by file (from this computer to S3, from a remote to this computer)
// with names that aren't valid UTF-8: every name the library can carry arrives, one it can't
// fails alone with its name. Judged with boto3 and `rclone lsf` / `rclone check`.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "testsupport/outside.h"
#include "testsupport/s3peers.h"
#include "testsupport/rcloneconf.h"
#include "testsupport/run.h"
#include "testsupport/serve.h"

namespace vfs::engine {
namespace {

using namespace std::chrono_literals;
using OJson = nlohmann::ordered_json;
namespace fs = std::filesystem;

// What the library shows for the byte 0xE9 (or 0xE8) of a name: U+FFFD.
const std::string kRead = "\xef\xbf\xbd";

void writeFile(const std::string& path, const std::string& body) {
  std::ofstream(path, std::ios::binary) << body;
}

// Folder "<name>" in dir: plain.txt, n<E9>e.txt, d<E9>/inner.txt, and with twins also n<E8>e.txt
// (a second name that reads the same).
void makeFolder(const std::string& dir, const std::string& name, bool twins) {
  std::string at = dir + "/" + name;
  fs::create_directories(at + "/d\xe9");
  writeFile(at + "/plain.txt", "plain");
  writeFile(at + "/n\xe9"
                 "e.txt",
            "e9");
  writeFile(at + "/d\xe9/inner.txt", "inner");
  if (twins)
    writeFile(at + "/n\xe8"
                   "e.txt",
              "e8");
}

// moto with the bucket "bkt" as rclone.conf remote "s3"; an sftp peer as remote "peer".
class OddFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_moto.error(), "");
    Json made = test::boto3(m_moto.endpoint(), "s3.create_bucket(Bucket='bkt')\nprint('1')");
    ASSERT_EQ(made, 1) << made.dump();
    std::string conf =
        "[s3]\ntype = s3\nprovider = Other\nendpoint = " + m_moto.endpoint() +
        "\naccess_key_id = testing\nsecret_access_key = testing\nregion = us-east-1\n"
        "force_path_style = true\n";
    m_peer = std::make_unique<test::RclonePeer>(
        test::RclonePeer::Options{"sftp", m_served.path(), "alice", "secret", {}});
    ASSERT_EQ(m_peer->error(), "");
    conf += "\n" + test::rcloneSection("peer", *m_peer);
    m_conf = m_confDir.path() + "/rclone.conf";
    writeFile(m_conf, conf);
    m_session = std::make_unique<test::ServeSession>(test::engineEnv(m_root.path(), m_conf));
  }

  // Copies one folder and answers its last transfer record (done or failed).
  OJson copy(const std::string& source, const std::string& path, const std::string& connection,
             const std::string& to) {
    auto r = m_session->request(++m_nextId, "transfers.copy",
                                {{"source", source},
                                 {"paths", {path}},
                                 {"destination", {{"connection", connection}, {"path", to}}}});
    if (!r.contains("result")) return r;
    std::string id = r["result"]["id"];
    auto end = m_session->waitFor(
        [&](const OJson& l) {
          return l.value("event", "") == "transfer" && l["data"]["id"] == id &&
                 (l["data"]["state"] == "done" || l["data"]["state"] == "failed");
        },
        120s);
    return end ? (*end)["data"] : OJson{{"state", "no end"}};
  }
  // `rclone lsf -R` of a location, sorted.
  std::vector<std::string> lsf(const std::string& location) {
    auto r = test::rcloneCommand(m_conf, {"lsf", "-R", location});
    if (r.status != 0) return {"lsf failed: " + r.err};
    std::vector<std::string> names;
    std::istringstream lines(r.out);
    for (std::string l; std::getline(lines, l);) names.push_back(l);
    std::sort(names.begin(), names.end());
    return names;
  }

  test::MotoServer m_moto;
  std::unique_ptr<test::RclonePeer> m_peer;
  test::TempDir m_root, m_confDir, m_local, m_dst, m_served;
  std::string m_conf;
  std::unique_ptr<test::ServeSession> m_session;
  int64_t m_nextId = 0;
};

TEST_F(OddFolders, UploadToS3CarriesEveryName) {
  makeFolder(m_local.path(), "odd", false);
  makeFolder(m_local.path(), "twins", true);
  // S3 keys quote each byte that isn't UTF-8 ("\u201bE9"), as the library's own copy does.
  const std::string e8 = "\xe2\x80\x9b"
                         "E8",
                    e9 = "\xe2\x80\x9b"
                         "E9";
  struct Case {
    std::string folder;
    std::vector<std::string> keys;
  } cases[] = {
      {"odd", {"odd/d" + e9 + "/inner.txt", "odd/n" + e9 + "e.txt", "odd/plain.txt"}},
      // Two names that read the same in the library's listings still arrive apart.
      {"twins",
       {"twins/d" + e9 + "/inner.txt", "twins/n" + e8 + "e.txt", "twins/n" + e9 + "e.txt",
        "twins/plain.txt"}},
  };
  for (const auto& c : cases) {
    auto end = copy("local", m_local.path() + "/" + c.folder, "rclone:s3", "bkt");
    EXPECT_EQ(end["state"], "done") << c.folder << ": " << end.dump();
    Json keys =
        test::boto3(m_moto.endpoint(),
                    "r = s3.list_objects_v2(Bucket='bkt', Prefix='" + c.folder +
                        "/')\nprint(json.dumps(sorted(o['Key'] for o in r.get('Contents', []))))");
    EXPECT_EQ(keys, Json(c.keys)) << c.folder << ": " << keys.dump();
    // The library reads the same names back as it reads them here.
    EXPECT_EQ(lsf("s3:bkt/" + c.folder), lsf(m_local.path() + "/" + c.folder)) << c.folder;
  }
  Json body = test::boto3(m_moto.endpoint(),
                          "print(json.dumps(s3.get_object(Bucket='bkt', Key='odd/n\\u201bE9e.txt')"
                          "['Body'].read().decode()))");
  EXPECT_EQ(body, "e9");
}

// From a remote to this computer, from an sftp server that keeps the names' bytes and from S3
// (whose keys quote them): every name arrives as the library reads it at the source, but one
// this computer can't hold (a name longer than 255 bytes, which S3 allows) fails alone, with
// its name.
TEST_F(OddFolders, DownloadCarriesEveryNameThisComputerCanHold) {
  makeFolder(m_served.path(), "odd", false);
  auto end = copy("rclone:peer", "odd", "local", m_dst.path());
  EXPECT_EQ(end["state"], "done") << end.dump();
  EXPECT_EQ(lsf(m_dst.path() + "/odd"), lsf("peer:odd"));
  auto check = test::rcloneCommand(m_conf, {"check", "peer:odd", m_dst.path() + "/odd"});
  EXPECT_EQ(check.status, 0) << check.err;

  const std::string tail = std::string(300, 'x') + ".txt";
  Json put = test::boto3(m_moto.endpoint(), R"(
for key in ['down/plain.txt', 'down/n\u201bE9e.txt', 'down/n\u201bE9)" +
                                                tail + R"(']:
    s3.put_object(Bucket='bkt', Key=key, Body=b'x')
print(1))");
  ASSERT_EQ(put, 1) << put.dump();
  auto down = copy("rclone:s3", "bkt/down", "local", m_dst.path());
  EXPECT_EQ(down["state"], "failed") << down.dump();
  std::string error = down.value("error", "");
  EXPECT_NE(error.find("n" + kRead + tail + ": "), std::string::npos) << error;
  EXPECT_EQ(error.find("plain.txt"), std::string::npos) << error;
  EXPECT_EQ(lsf(m_dst.path() + "/down"), (std::vector<std::string>{"n\xe9"
                                                                   "e.txt",
                                                                   "plain.txt"}));
}

}  // namespace
}  // namespace vfs::engine
