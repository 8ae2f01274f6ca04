// The file commands from a terminal: ls, mkdir, rm and link against local peers.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "base/json.h"
#include "rcfg/obscure.h"
#include "testsupport/peers.h"
#include "testsupport/s3peers.h"
#include "testsupport/run.h"

namespace vfs::test {
namespace {

namespace fs = std::filesystem;

// Starts an S3 peer and an SFTP peer and writes one rclone.conf naming them "s3" and "sftp", which
// run hands to the engine. The SFTP peer serves the local folder in served, so tests prepare and
// check its files directly on disk while the engine reaches them as "sftp:".
class FileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion in SetUp skips the test body, so a peer that can't start is reported as
    // such and not as a failing command.
    ASSERT_EQ(moto.error(), "");
    RclonePeer::Options o;
    o.kind = "sftp";
    o.dir = served.path();
    o.user = "alice";
    o.pass = "pw";
    sftp = std::make_unique<RclonePeer>(o);
    ASSERT_EQ(sftp->error(), "");
    std::string rc =
        "[s3]\ntype = s3\nprovider = Other\naccess_key_id = k\nsecret_access_key = s\nendpoint = " +
        moto.endpoint() + "\nforce_path_style = true\n\n[sftp]\ntype = sftp\n";
    // The peer gives its password in plain text, but rclone.conf holds passwords in obscured form,
    // so that one value is converted.
    for (auto [k, v] : sftp->settings())
      rc += k + " = " + (k == "pass" ? *rcfg::obscure(v) : v) + "\n";
    std::ofstream(conf.path() + "/rclone.conf") << rc;
  }
  RunResult run(const std::vector<std::string>& args) {
    return runEngine(args, "",
                     {{"VANTRELFS_ROOT", root.path()},
                      {"VANTRELFS_NO_KEYCHAIN", "1"},
                      {"VANTRELFS_RCLONE_CONFIG", conf.path() + "/rclone.conf"}});
  }

  // Stores body at an rclone.conf location with the library's own client.
  bool put(const std::string& body, const std::string& to) {
    // The body goes through a file in the served folder, where it stays, so "sftp:" would list
    // put.tmp after a call. The stream is closed before the copy starts.
    std::ofstream(served.path() + "/put.tmp") << body;
    // The copyto command takes the target as the full name of the object, not as a folder to copy
    // into. A CA bundle set in the test's environment is dropped for this one process.
    std::string up = "env -u AWS_CA_BUNDLE rclone copyto --config '" + conf.path() +
                     "/rclone.conf' '" + served.path() + "/put.tmp' '" + to + "' 2>/dev/null";
    return std::system(up.c_str()) == 0;
  }

  // Members are destroyed in reverse order, so the SFTP peer goes before the folder it serves.
  // Keep the folders declared first.
  TempDir root, conf, served;
  MotoServer moto;
  std::unique_ptr<RclonePeer> sftp;
};

TEST_F(FileCommands, LsPrintsAlignedColumnsOrTheListing) {
  fs::create_directories(served.path() + "/dir");
  std::ofstream(served.path() + "/file.txt") << "12345";
  auto r = run({"ls", served.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Size, date and name; folders first with "-" and a trailing slash.
  ASSERT_NE(r.out.find("-    "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  dir/\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("5 B  "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  file.txt\n"), std::string::npos) << r.out;
  auto lines = r.out.substr(0, r.out.find('\n'));
  // Checks the alignment: the name must start at the same offset in the folder's line and in the
  // file's line, although "-" and "5 B" differ in width.
  EXPECT_EQ(lines.find("dir/"), r.out.substr(r.out.find('\n') + 1).find("file.txt")) << r.out;

  auto j = run({"--json", "ls", "sftp:"});
  ASSERT_EQ(j.status, 0) << j.err;
  Json listing = Json::parse(j.out);
  // The remote is typed as "sftp:", but the listing gives the connection's full ID with its
  // "rclone:" prefix.
  EXPECT_EQ(listing["connection"], "rclone:sftp");
  EXPECT_EQ(listing["entries"][0]["name"], "dir");
}

TEST_F(FileCommands, MkdirMakesABucketAndLinkPresignsIt) {
  // On S3 the first part of a path is the bucket, so this makes a bucket, and listing the root
  // shows it as one.
  auto made = run({"mkdir", "s3:bkt"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "");
  auto root = Json::parse(run({"--json", "ls", "s3:"}).out);
  ASSERT_EQ(root["entries"].size(), 1u);
  EXPECT_EQ(root["entries"][0]["name"], "bkt");
  EXPECT_EQ(root["entries"][0]["isBucket"], true);

  ASSERT_TRUE(put("presigned body", "s3:bkt/f"));
  // Ten minutes must arrive in the link as 600 seconds.
  auto link = run({"link", "s3:bkt/f", "--expire", "10m"});
  ASSERT_EQ(link.status, 0) << link.err;
  std::string url = link.out.substr(0, link.out.find('\n'));
  EXPECT_NE(url.find("X-Amz-Expires=600"), std::string::npos) << url;
  std::string out = conf.path() + "/download";
  // Fetches the link without credentials, so the signature alone has to be enough. With -f an HTTP
  // error becomes a failing status, and the quotes keep the shell from splitting the URL at "&".
  ASSERT_EQ(std::system(("curl -sf -o '" + out + "' '" + url + "'").c_str()), 0);
  std::ifstream f(out);
  std::string body((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(body, "presigned body");

  auto refused = run({"link", "sftp:f.txt"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "error: this connection can't make links\n");
}

TEST_F(FileCommands, LinkExpiryTakesTheLibrarysUnitsAndRefusesOverflow) {
  ASSERT_EQ(run({"mkdir", "s3:bkt"}).status, 0);
  ASSERT_TRUE(put("body", "s3:bkt/f"));
  // Zero and negative values mean the default of one hour. Fractions of a second round up, so
  // 1500ms gives 2, and parts add up: 2d12h is 172800 + 43200 = 216000.
  struct Case {
    std::string expire, seconds;
  } cases[] = {
      {"0", "3600"},
      {"-5m", "3600"},
      {"1.5h", "5400"},
      {"90s", "90"},
      {"1500ms", "2"},
      {"7d", "604800"},
      {"1w", "604800"},
      {"2d12h", "216000"},
      // S3 presigns for a week at most: the library shortens longer links, up to the largest.
      {"8d", "604800"},
      {"2562047h47m16.854775807s", "604800"},
  };
  for (const auto& c : cases) {
    // Joined with "=", so that the leading minus of "-5m" can't be read as another option.
    auto r = run({"link", "s3:bkt/f", "--expire=" + c.expire});
    ASSERT_EQ(r.status, 0) << c.expire << ": " << r.err;
    std::string want = "X-Amz-Expires=" + c.seconds;
    auto at = r.out.find(want);
    ASSERT_NE(at, std::string::npos) << c.expire << ": " << r.out;
    // The number must end here, or an expected 90 would also match 900. At the end of the output
    // the index yields a NUL, which is no digit.
    EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(r.out[at + want.size()])))
        << c.expire << ": " << r.out;
  }
  // Past what a duration holds: a clear refusal, never a crash or a silent hour.
  for (std::string big : {"99999999999999999999h", "3000000000000000h", "2562048h"}) {
    // The three fail at different points: too many digits for 64 bits, too large once multiplied
    // by the unit, and less than an hour past the largest duration.
    auto r = run({"link", "s3:bkt/f", "--expire", big});
    EXPECT_EQ(r.status, 1) << big;
    EXPECT_EQ(r.out, "") << big;
    EXPECT_EQ(r.err, "error: invalid duration \"" + big + "\": too long\n") << big;
  }
  auto bad = run({"link", "s3:bkt/f", "--expire", "5y"});
  EXPECT_EQ(bad.err,
            "error: invalid duration \"5y\": unknown unit \"y\" (use ms, s, m, h, d or w)\n");
}

TEST_F(FileCommands, RmDeletesAndRefusesTheRoot) {
  fs::create_directories(served.path() + "/x/deep");
  std::ofstream(served.path() + "/x/deep/f") << "f";
  std::ofstream(served.path() + "/keep") << "k";
  // Targets are handled in order: x is deleted with all it contains before the root is refused,
  // and that one refusal makes the whole command fail.
  auto r = run({"rm", "--yes", "sftp:x", "sftp:"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error: refusing to delete the root of a connection\n");
  EXPECT_FALSE(fs::exists(served.path() + "/x"));
  // The file lies directly in the refused root, so its survival shows that nothing was deleted
  // before the refusal.
  EXPECT_TRUE(fs::exists(served.path() + "/keep"));
  auto ok = run({"--json", "rm", "-y", "sftp:keep"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(Json::parse(ok.out), Json::parse(R"({"ok":true})"));
  EXPECT_FALSE(fs::exists(served.path() + "/keep"));
}

}  // namespace
}  // namespace vfs::test
