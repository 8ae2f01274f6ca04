// Matching a link's service to the connections that already point at it.
#include "engine/connections/match.h"

#include <fstream>

#include <gtest/gtest.h>

#include "engine/connections/registry.h"
#include "rcfg/storage.h"
#include "testsupport/run.h"

namespace vfs::engine {
namespace {

using test::ScopedEnv;
using test::TempDir;

TEST(Endpoints, Normalised) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"HTTPS://S3.Example.COM:443/", "s3.example.com"},
      {"s3.example.com", "s3.example.com"},
      {"  s3.example.com/// ", "s3.example.com"},
      {"http://s3.example.com:443", "s3.example.com:443"},
      {"http://s3.example.com:80/Bucket/", "s3.example.com/Bucket"},
      {"https://user:pw@h:9000/p?x=1#f", "h:9000/p"},
      {"", ""},
      {"https://Bad Host/", "https://bad host"},  // no URL: the text as it is, lower case
      {"bad host", "https://bad host"},
      // A backslash ends the authority as in browsers: the host is what comes before it.
      {"https://evil.example\\@s3.amazonaws.com", "evil.example/@s3.amazonaws.com"},
      {"evil.example\\@s3.amazonaws.com/", "evil.example/@s3.amazonaws.com"},
      {"HTTP://h:80\\p\\q", "h/p/q"},
      {"https://h?@s3.amazonaws.com", "h"},
      {"https://h#@s3.amazonaws.com", "h"},
  };
  for (const auto& c : cases) EXPECT_EQ(normEndpoint(c.in), c.out) << c.in;
  EXPECT_TRUE(isAWSEndpoint("s3.eu-west-1.amazonaws.com"));
  EXPECT_TRUE(isAWSEndpoint("s3.amazonaws.com/x"));
  EXPECT_FALSE(isAWSEndpoint("amazonaws.com"));
  EXPECT_FALSE(isAWSEndpoint("s3.amazonaws.com.evil.org"));
  EXPECT_FALSE(isAWSEndpoint(normEndpoint("https://evil.example\\@s3.amazonaws.com")));
}

class Matching : public ::testing::Test {
 protected:
  TempDir root;
  ScopedEnv rootEnv{"VANTRELFS_ROOT", root.path()};
  ScopedEnv noKeyring{"VANTRELFS_NO_KEYCHAIN", "1"};
  std::string account = "0123456789abcdef0123456789abcdef";
  std::string saved, savedAws;

  void SetUp() override {
    std::string conf = root.path() + "/rclone.conf";
    std::ofstream(conf)
        << "[minio]\ntype = s3\nprovider = Minio\nendpoint = http://127.0.0.1:9000\n\n"
        << "[aws]\ntype = s3\nprovider = aws\n\n"
        << "[awsother]\ntype = s3\nprovider = AWS\nendpoint = https://minio.example.com\n\n"
        << "[cf]\ntype = s3\nprovider = Cloudflare\nendpoint = https://" << account
        << ".r2.cloudflarestorage.com\n\n"
        << "[cfeu]\ntype = s3\nprovider = Cloudflare\nendpoint = https://" << account
        << ".eu.r2.cloudflarestorage.com\n\n[sftp]\ntype = sftp\nendpoint = "
           "http://127.0.0.1:9000\n";
    rcfg::install(conf);
    SaveRequest r;
    r.name = "Saved MinIO";
    r.preset = "s3";
    r.values = {{"provider", "Minio"}, {"endpoint", "127.0.0.1:9000/"}, {"access_key_id", "k"}};
    auto c = saveConnection(r);
    ASSERT_TRUE(c.ok()) << c.error().message;
    saved = c->id;
    r.name = "AWS";
    r.values = {{"provider", "AWS"}, {"endpoint", "s3.eu-west-1.amazonaws.com"}};
    savedAws = saveConnection(r)->id;
  }
  std::optional<std::vector<std::string>> match(const std::string& kind,
                                                const std::string& endpoint,
                                                const std::string& acct = "") {
    auto r = matchConnections(kind, endpoint, acct);
    EXPECT_TRUE(r.ok()) << r.error().message;
    return r.ok() ? *r : std::nullopt;
  }
};

TEST_F(Matching, FindsSavedConnectionsThenRemotes) {
  using V = std::vector<std::string>;
  EXPECT_EQ(match("s3", "HTTP://127.0.0.1:9000/"), (V{saved, "rclone:minio"}));
  EXPECT_EQ(match("minio", "http://127.0.0.1:9000"), (V{saved, "rclone:minio"}));
  EXPECT_EQ(match("s3", ""), (V{savedAws, "rclone:aws"}));
  EXPECT_EQ(match("s3", "https://s3.amazonaws.com"), (V{savedAws, "rclone:aws"}));
  EXPECT_EQ(match("r2", "", account), V{"rclone:cf"});
  EXPECT_EQ(match("s3", "", "0123456789ABCDEF0123456789ABCDEF"), V{"rclone:cf"});
  // The jurisdiction too: an EU bucket is only reached through the EU endpoint.
  EXPECT_EQ(match("garage", "https://" + account + ".eu.r2.cloudflarestorage.com/bucket"),
            V{"rclone:cfeu"});
  EXPECT_EQ(match("r2", "https://" + account + ".r2.cloudflarestorage.com"), V{"rclone:cf"});
  EXPECT_EQ(match("r2", "https://" + account + ".fedramp.r2.cloudflarestorage.com"), std::nullopt);
  EXPECT_EQ(match("r2", "https://example.com"), std::nullopt);
  EXPECT_EQ(match("s3", "http://127.0.0.1:9001"), std::nullopt);
  EXPECT_EQ(match("webdav", ""), std::nullopt);
}

TEST_F(Matching, AnAddressThatOnlyLooksLikeAwsMatchesNothing) {
  EXPECT_EQ(match("s3", "https://evil.example\\@s3.amazonaws.com"), std::nullopt);
  EXPECT_EQ(match("s3", "https://127.0.0.1:9000\\@s3.amazonaws.com"), std::nullopt);
}

}  // namespace
}  // namespace vfs::engine
