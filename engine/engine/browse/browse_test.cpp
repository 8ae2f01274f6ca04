// One table of browsing behaviours run against every kind of peer on 127.0.0.1: this computer,
// sftp, webdav, ftp, http (read-only), S3 (moto) and SMB (samba), each as a remote of an
// rclone.conf, through a real `vantrelfs serve`.
#include "engine/browse/browse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "rcfg/obscure.h"
#include "testsupport/ftpd.h"
#include "testsupport/peers.h"
#include "testsupport/s3peers.h"
#include "testsupport/rcloneconf.h"
#include "testsupport/run.h"
#include "testsupport/serve.h"
#include "testsupport/smbd.h"

namespace vfs::engine {
namespace {

namespace fs = std::filesystem;
using test::RclonePeer;

// One row of the peer table: what a peer is and which answers the tests expect of it. The rows at
// the end fill it by position, so a new field belongs after the existing ones. {"s3", true, true,
// true, false, false} reads as writable, bucket-based and with links, but without usage or kept
// folders.
struct PeerKind {
  // Picks the branch in SetUp, serves as the remote's type for the peers without a branch of their
  // own, and ends the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  std::string name;
  bool writable = true;
  bool bucketBased = false;
  bool links = false;
  bool usage = false;
  // Object stores have no folders: a missing one lists empty and made ones aren't kept.
  bool folders = true;
  // What "about" answers where usage isn't reported.
  std::string noUsage = "this connection doesn't report usage";
};

// The stream is a temporary, closed at the end of its statement, so the body is in the file before
// a peer or the engine looks for it.
void writeFile(const std::string& path, const std::string& body) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << body;
}

// Each test gets its own peer, folders, configuration and serve process, so a test may rename or
// delete the seed without disturbing the next.
class Browse : public ::testing::TestWithParam<PeerKind> {
 protected:
  // The order matters: the peer starts first because its endpoint or settings go into rclone.conf,
  // which is written before the session that reads it. Seeding comes last, since S3 needs the
  // running session to make its bucket. A failed ASSERT here keeps the test's body from running.
  void SetUp() override {
    const auto& kind = GetParam();
    m_served = std::make_unique<test::TempDir>();
    m_dir = m_served->path();
    // Seed: b.txt, A.txt, a.txt, folder z with a file, an empty .DS_Store.
    std::string rc;
    if (kind.name == "local") {
      m_connection = "local";
      // With a served folder of /tmp/x the base is "tmp/x", so at("a.txt") gives "tmp/x/a.txt",
      // while listings answer "/tmp/x/a.txt".
      m_base = m_dir.substr(1);  // paths of this computer without the leading slash
    } else if (kind.name == "s3") {
      m_moto = std::make_unique<test::MotoServer>();
      ASSERT_EQ(m_moto->error(), "");
      rc = "[peer]\ntype = s3\nprovider = Other\naccess_key_id = k\nsecret_access_key = "
           "s\nendpoint = " +
           m_moto->endpoint() + "\nforce_path_style = true\n";
      m_connection = "rclone:peer";
      // The root of this connection lists buckets, so the tests work one level down, inside a
      // bucket made once the session runs.
      m_base = "bkt";
    } else if (kind.name == "smb") {
      m_smb = std::make_unique<test::SmbPeer>();
      ASSERT_EQ(m_smb->error(), "");
      // The seed must land in the folder this peer shares, not in the one made above.
      m_dir = m_smb->dir();
      rc = test::rcloneSection("peer", "smb", m_smb->settings());
      m_connection = "rclone:peer";
      m_base = test::SmbPeer::share();
    } else if (kind.name == "ftp") {
      m_ftp = std::make_unique<test::FtpPeer>(m_dir, "alice", "secret");
      ASSERT_EQ(m_ftp->error(), "");
      rc = "[peer]\ntype = ftp\n";
      // rclone.conf holds passwords in obscured form, so a plain one would be misread; the other
      // settings go in as they are.
      for (auto [k, v] : m_ftp->settings())
        rc += k + " = " + (k == "pass" ? *rcfg::obscure(v) : v) + "\n";
      // The base stays empty: the served folder is the connection's root.
      m_connection = "rclone:peer";
    } else {
      RclonePeer::Options o;
      o.kind = kind.name;
      o.dir = m_dir;
      // The http peer is served and read without a login.
      if (kind.name != "http") {
        o.user = "alice";
        o.pass = "secret";
      }
      m_peer = std::make_unique<RclonePeer>(o);
      ASSERT_EQ(m_peer->error(), "");
      rc = "[peer]\ntype = " + kind.name + "\n";
      for (auto [k, v] : m_peer->settings()) {
        if (k == "pass") v = *rcfg::obscure(v);
        rc += k + " = " + v + "\n";
      }
      m_connection = "rclone:peer";
    }
    writeFile(m_conf.path() + "/rclone.conf", rc);
    m_session = std::make_unique<test::ServeSession>(std::map<std::string, std::string>{
        {"VANTRELFS_ROOT", m_root.path()},
        {"VANTRELFS_CACHE", m_root.path() + "/cache"},
        {"VANTRELFS_NO_KEYCHAIN", "1"},
        {"VANTRELFS_RCLONE_CONFIG", m_conf.path() + "/rclone.conf"}});
    if (kind.name == "s3") {
      // The bucket is made by the engine itself, so each S3 test also depends on mkdir turning a
      // single segment at the root into a bucket.
      ASSERT_TRUE(ok(call("mkdir", {{"connection", m_connection}, {"path", "bkt"}})));
      for (auto [name, body] : seed()) ASSERT_TRUE(upload(name, body));
    } else {
      for (auto [name, body] : seed()) writeFile(m_dir + "/" + name, body);
      if (m_smb) m_smb->adopt();
    }
  }

  // Five files of nine bytes in all, which the size test counts. A.txt and a.txt differ only in
  // case, and z exists only through the file inside it.
  static std::vector<std::pair<std::string, std::string>> seed() {
    return {{"b.txt", "bb"},
            {"A.txt", "A"},
            {"a.txt", "aaa"},
            {"z/inner.txt", "in"},
            {".DS_Store", "x"}};
  }

  // Seeds S3 with the rclone command instead of the engine, which the tests are there to check.
  bool upload(const std::string& name, const std::string& body) {
    std::string local = m_served->path() + "/" + name;
    writeFile(local, body);
    // Every setting is a flag and the configuration is /dev/null, so the user's own remotes play
    // no part. The single quotes hold only for paths without a quote in them.
    std::string cmd =
        "env -u AWS_CA_BUNDLE rclone copyto --config /dev/null --s3-provider Other "
        "--s3-access-key-id k "
        "--s3-secret-access-key s --s3-endpoint " +
        m_moto->endpoint() + " --s3-force-path-style '" + local + "' ':s3:bkt/" + name +
        "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
  }

  Json call(const std::string& method, const Json& params) {
    return m_session->request(++m_nextId, method, params);
  }
  static bool ok(const Json& reply) { return reply.contains("result"); }
  static std::string error(const Json& reply) { return test::replyError(reply); }
  // Turns a path within the seed into one of the connection: "a.txt" becomes "bkt/a.txt" on S3 and
  // stays "a.txt" on sftp.
  std::string at(const std::string& rel) const { return m_base.empty() ? rel : m_base + "/" + rel; }
  // Expects a successful listing, as an error reply has no entries to walk; the order is kept
  // because the tests compare it.
  std::vector<std::string> names(const Json& listing) {
    std::vector<std::string> out;
    for (const auto& e : listing["result"]["entries"]) out.push_back(e["name"].get<std::string>());
    return out;
  }

  test::TempDir m_root, m_conf;
  std::unique_ptr<test::TempDir> m_served;
  std::string m_dir, m_connection, m_base;
  std::unique_ptr<RclonePeer> m_peer;
  std::unique_ptr<test::FtpPeer> m_ftp;
  std::unique_ptr<test::SmbPeer> m_smb;
  std::unique_ptr<test::MotoServer> m_moto;
  // Declared after the peers and folders, so it is destroyed before them and never outlives what
  // it uses.
  std::unique_ptr<test::ServeSession> m_session;
  int64_t m_nextId = 100;
};

TEST_P(Browse, ListsFoldersFirstThenNamesWithoutCase) {
  auto r = call("list", {{"connection", m_connection}, {"path", m_base}});
  ASSERT_TRUE(ok(r)) << r;
  // The dot sorts before letters, so .DS_Store leads the files; A.txt and a.txt are equal without
  // case, and A.txt is expected first.
  EXPECT_EQ(names(r), (std::vector<std::string>{"z", ".DS_Store", "A.txt", "a.txt", "b.txt"}));
  const Json& z = r["result"]["entries"][0];
  EXPECT_TRUE(z["isDir"].get<bool>());
  if (GetParam().folders) {
    EXPECT_EQ(z["size"], -1);  // prefixes of object stores report 0
  }
  EXPECT_FALSE(z.contains("mimeType"));
  const Json& a = r["result"]["entries"][3];
  EXPECT_EQ(a["size"], 3);
  // A prefix match, since some peers may add a charset after the type.
  EXPECT_EQ(a["mimeType"].get<std::string>().rfind("text/plain", 0), 0u) << a;
  std::string wantPath = (m_connection == "local" ? "/" : "") + at("a.txt");
  EXPECT_EQ(a["path"], wantPath);
  EXPECT_EQ(r["result"]["features"]["bucketBased"], GetParam().bucketBased);
  EXPECT_EQ(r["result"]["path"], (m_connection == "local" ? "/" : "") + m_base);
}

TEST_P(Browse, DotSegmentsAndAMissingFolder) {
  // Cleaned to "z" before the library sees it.
  auto r = call("list", {{"connection", m_connection}, {"path", at("z/../z/./")}});
  ASSERT_TRUE(ok(r)) << r;
  EXPECT_EQ(names(r), std::vector<std::string>{"inner.txt"});
  // Object stores have no folders: a missing prefix is empty, elsewhere an error.
  auto missing = call("list", {{"connection", m_connection}, {"path", at("nope/deeper")}});
  if (!GetParam().folders) {
    EXPECT_TRUE(names(missing).empty()) << missing;
  } else {
    EXPECT_FALSE(ok(missing));
  }
}

TEST_P(Browse, StatDescribesAnItemAndTheRoot) {
  auto r = call("stat", {{"connection", m_connection}, {"path", at("a.txt")}});
  ASSERT_TRUE(ok(r)) << r;
  EXPECT_EQ(r["result"]["name"], "a.txt");
  EXPECT_EQ(r["result"]["size"], 3);
  EXPECT_FALSE(r["result"]["isDir"].get<bool>());
  auto root = call("stat", {{"connection", m_connection}, {"path", ""}});
  ASSERT_TRUE(ok(root));
  EXPECT_EQ(root["result"]["name"], "/");
  EXPECT_TRUE(root["result"]["isDir"].get<bool>());
  auto missing = call("stat", {{"connection", m_connection}, {"path", at("missing.txt")}});
  // The message repeats the path as it was asked for, so even on this computer it has no leading
  // slash.
  EXPECT_EQ(error(missing), at("missing.txt") + ": not found");
}

TEST_P(Browse, SizeCountsEveryFileBelow) {
  auto r = call("size", {{"connection", m_connection}, {"path", m_base}});
  ASSERT_TRUE(ok(r)) << r;
  EXPECT_EQ(r["result"]["objects"], 5);
  EXPECT_EQ(r["result"]["bytes"], 2 + 1 + 3 + 2 + 1);
  EXPECT_EQ(r["result"]["sizeless"], 0);
}

TEST_P(Browse, ChangesFoldersAndFiles) {
  if (!GetParam().writable) {
    EXPECT_FALSE(ok(call("mkdir", {{"connection", m_connection}, {"path", at("new")}})));
    return;
  }
  EXPECT_EQ(error(call("mkdir", {{"connection", m_connection}, {"path", ""}})),
            "a folder needs a name");
  if (GetParam().folders) {
    ASSERT_TRUE(ok(call("mkdir", {{"connection", m_connection}, {"path", at("new")}})));
    auto made = call("mkdir", {{"connection", m_connection}, {"path", at("new/deep")}});
    ASSERT_TRUE(ok(made)) << made;
    EXPECT_EQ(names(call("list", {{"connection", m_connection}, {"path", at("new")}})),
              std::vector<std::string>{"deep"});
  }
  // Rename a file, then a folder.
  ASSERT_TRUE(ok(call(
      "rename", {{"connection", m_connection}, {"from", at("b.txt")}, {"to", at("z/b2.txt")}})));
  // The folder goes second so that its move has to carry both its own file and the one just moved
  // in.
  ASSERT_TRUE(
      ok(call("rename", {{"connection", m_connection}, {"from", at("z")}, {"to", at("y")}})));
  auto y = call("list", {{"connection", m_connection}, {"path", at("y")}});
  EXPECT_EQ(names(y), (std::vector<std::string>{"b2.txt", "inner.txt"}));
  auto gone = call("list", {{"connection", m_connection}, {"path", at("z")}});
  // rename ignores the outcome of clearing the emptied source folder, so this check is what shows
  // that none is left behind.
  EXPECT_TRUE(GetParam().folders ? !ok(gone) : names(gone).empty()) << gone;
  EXPECT_EQ(error(call("rename", {{"connection", m_connection}, {"from", ""}, {"to", at("x")}})),
            "can't rename the root");
  // Delete: one failing path doesn't stop the others.
  auto d = call("delete", {{"connection", m_connection}, {"paths", {at("a.txt"), "", at("y")}}});
  // The reply joins the failures of all paths, so this single message also shows that a.txt and y
  // were deleted.
  EXPECT_EQ(error(d), "refusing to delete the root of a connection");
  auto after = call("list", {{"connection", m_connection}, {"path", m_base}});
  auto left = names(after);
  EXPECT_EQ(std::count(left.begin(), left.end(), "a.txt"), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), "y"), 0);
  // Deleting a.txt must leave the file whose name differs only in case.
  EXPECT_EQ(std::count(left.begin(), left.end(), "A.txt"), 1);
}

TEST_P(Browse, LinksAndUsageOrTheirRefusals) {
  auto link =
      call("link", {{"connection", m_connection}, {"path", at("a.txt")}, {"expireSeconds", 0}});
  if (GetParam().links) {
    ASSERT_TRUE(ok(link)) << link;
    EXPECT_EQ(link["result"]["url"].get<std::string>().rfind("http", 0), 0u);
    // The longest lifetime the library holds works; a longer one is refused as --expire does.
    for (int64_t seconds : {int64_t(9223372036), int64_t(9223372037), INT64_MAX}) {
      // The most nanoseconds that fit in 64 bits make 9223372036.85 seconds, cut to 9223372036:
      // that value passes and one second more is refused. INT64_MAX shows that the comparison
      // itself doesn't overflow.
      auto r =
          call("link",
               {{"connection", m_connection}, {"path", at("a.txt")}, {"expireSeconds", seconds}});
      if (seconds == 9223372036)
        EXPECT_TRUE(ok(r)) << r;
      else
        EXPECT_EQ(error(r), "invalid duration \"" + std::to_string(seconds) + "s\": too long");
    }
  } else {
    EXPECT_EQ(error(link), "this connection can't make links");
  }
  auto about = call("about", {{"connection", m_connection}});
  if (GetParam().usage) {
    EXPECT_TRUE(ok(about)) << about;
  } else {
    EXPECT_EQ(error(about), GetParam().noUsage);
  }
}

TEST_P(Browse, FetchCachesOneCopyPerVersion) {
  auto first = call("fetch", {{"connection", m_connection}, {"path", at("a.txt")}});
  ASSERT_TRUE(ok(first)) << first;
  std::string path = first["result"]["path"];
  std::ifstream f(path);
  std::string body((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(body, "aaa");
  if (m_connection == "local") {
    // A local file is previewed in place, so there is no cached copy to check.
    EXPECT_EQ(path, "/" + at("a.txt"));
    return;
  }
  EXPECT_EQ(path.rfind(m_root.path() + "/cache/previews/", 0), 0u) << path;
  auto mtime = fs::last_write_time(path);
  auto second = call("fetch", {{"connection", m_connection}, {"path", at("a.txt")}});
  EXPECT_EQ(second["result"]["path"], path);
  EXPECT_EQ(fs::last_write_time(path), mtime);  // not copied again
  // b.txt holds two bytes, one over the limit, and wasn't fetched before, so no cached copy can
  // answer. The message gives its name without the folder.
  EXPECT_EQ(
      error(call("fetch", {{"connection", m_connection}, {"path", at("b.txt")}, {"maxBytes", 1}})),
      "b.txt is too large to preview");
}

INSTANTIATE_TEST_SUITE_P(
    Peers, Browse,
    ::testing::Values(PeerKind{"local", true, false, false, true},
                      PeerKind{"sftp", true, false, false, true},
                      PeerKind{"webdav", true, false, false, true},
                      PeerKind{"ftp", true, false, false, false},
                      PeerKind{"http", false, false, false, false},
                      PeerKind{"s3", true, true, true, false, false},
                      // Shares are the buckets of its root, which has no usage.
                      PeerKind{"smb", true, true, false, false, true,
                               "about call failed: bucket or container name is needed in remote"}),
    [](const auto& info) { return info.param.name; });

TEST(BrowseSort, FoldersFirstThenLowerCasedNamesStable) {
  // The folder z comes last in the input and must move to the front; A and a compare equal and
  // must keep their order.
  std::vector<Entry> e = {{"b", "b"}, {"A", "A"}, {"a", "a"}, {"z", "z", true}};
  sortEntries(e);
  std::vector<std::string> got;
  for (const auto& x : e) got.push_back(x.name);
  EXPECT_EQ(got, (std::vector<std::string>{"z", "A", "a", "b"}));
}

}  // namespace
}  // namespace vfs::engine
