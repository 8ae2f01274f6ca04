// Testing and saving an S3 form against moto on 127.0.0.1, a server no <bucket>.<host> name
// leads to: the test opens the first bucket too and says what to change, and the form's
// path-style addressing makes the connection browse.
#include <fstream>

#include <gtest/gtest.h>

#include "engine/browse/browse.h"
#include "engine/connections/presets.h"
#include "engine/connections/registry.h"
#include "rcfg/storage.h"
#include "s3admin/bucket.h"
#include "store/connections.h"
#include "testsupport/s3peers.h"
#include "testsupport/run.h"

namespace vfs::engine {
namespace {

using test::ScopedEnv;
using test::TempDir;

class PathStyle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(moto.error(), "");
    std::ofstream(root.path() + "/rclone.conf") << "";
    rcfg::install(root.path() + "/rclone.conf");
    s3admin::Config cfg;
    cfg.endpoint = moto.endpoint();
    cfg.credentials = {"k", "s", ""};
    auto c = s3admin::Client::open(cfg);
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(s3admin::createBucket(Context(), *c, "src", "", "").ok());
  }
  std::map<std::string, std::string> values(bool pathStyle) {
    std::map<std::string, std::string> v = {{"provider", "AWS"},
                                            {"access_key_id", "k"},
                                            {"secret_access_key", "s"},
                                            {"region", "us-east-1"},
                                            {"endpoint", moto.endpoint()}};
    if (pathStyle) v["force_path_style"] = "true";
    return v;
  }

  test::MotoServer moto;
  TempDir root;
  ScopedEnv rootEnv{"VANTRELFS_ROOT", root.path()};
  ScopedEnv noKeyring{"VANTRELFS_NO_KEYCHAIN", "1"};
};

TEST_F(PathStyle, TestOpensTheFirstBucketAndNamesTheFix) {
  TestRequest form;
  form.preset = "s3";
  form.values = values(false);
  Status st = testConnection(Context::background(), form);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message,
            "can't open the bucket \"src\": The server has no address \"src.127.0.0.1\" (the "
            "bucket's name in front of the server's): turn on \"Path-style addressing\" under "
            "\"Show advanced options\" in the connection's settings.");

  form.values = values(true);
  st = testConnection(Context::background(), form);
  EXPECT_TRUE(st.ok()) << st.error().message;
}

// A saved connection's test takes the steps its form's test takes, the first bucket included.
TEST_F(PathStyle, ASavedConnectionIsTestedAsItsForm) {
  for (bool pathStyle : {false, true}) {
    SaveRequest save;
    save.name = pathStyle ? "path style" : "virtual hosts";
    save.preset = "s3";
    save.values = values(pathStyle);
    auto saved = saveConnection(save);
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    TestRequest asSaved;
    asSaved.connection = saved->id;
    TestRequest form;
    form.preset = "s3";
    form.values = values(pathStyle);
    Status st = testConnection(Context::background(), asSaved);
    Status fromForm = testConnection(Context::background(), form);
    EXPECT_EQ(st.ok(), pathStyle) << save.name;
    EXPECT_EQ(fromForm.ok(), pathStyle) << save.name;
    if (!pathStyle && !st.ok() && !fromForm.ok()) {
      EXPECT_EQ(st.error().message, fromForm.error().message);
      EXPECT_EQ(st.error().message.rfind("can't open the bucket \"src\": ", 0), 0u)
          << st.error().message;
    }
  }
}

TEST_F(PathStyle, TheFormOffersItOnceAnEndpointIsSetAndASavedConnectionBrowses) {
  auto lib = libraryBackends(Context::background());
  ASSERT_TRUE(lib.ok());
  auto s3 = presetFor(*lib, "s3");
  ASSERT_TRUE(s3.has_value());
  const Field* field = nullptr;
  for (const auto& f : s3->fields)
    if (f.key == "force_path_style") field = &f;
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(dumpCompact(toJson(*field)),
            R"({"key":"force_path_style","label":"Path-style addressing","help":"Reach buckets as )"
            R"(<endpoint>/<bucket> instead of <bucket>.<endpoint>: needed by servers without an )"
            R"(address per bucket, such as one on an IP address.","kind":"bool","default":"false",)"
            R"("advanced":true,"needs":"endpoint"})");

  SaveRequest save;
  save.name = "moto";
  save.preset = "s3";
  save.values = values(true);
  auto saved = saveConnection(save);
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  auto listing = list(Context::background(), saved->id, "src");
  EXPECT_TRUE(listing.ok()) << listing.error().message;
}

}  // namespace
}  // namespace vfs::engine
