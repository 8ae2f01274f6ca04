// Connection resolution against the real library child, with this computer, saved connections,
// rclone.conf remotes and an S3 peer.
#include "engine/connections/resolve.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "library/rclone.h"
#include "rcfg/storage.h"
#include "store/connections.h"
#include "testsupport/libraryroot.h"

namespace vfs::engine {
namespace {

using test::libraryCall;

std::vector<std::string> names(const Json& listing) {
  std::vector<std::string> out;
  for (const auto& e : listing["list"]) out.push_back(e["Name"].get<std::string>());
  return out;
}

class Resolve : public test::LibraryRootTest {
 protected:
  void SetUp() override {
    std::ofstream(conf)
        << "[nas]\ntype = sftp\nhost = 127.0.0.1\n\n[box]\ntype = smb\nhost = 127.0.0.1\n";
    rcfg::install(conf);
  }
};

TEST(ResolveRules, CleanPaths) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},
               {"/", ""},
               {"//", ""},
               {"./", ""},
               {"/a//b/./c/../d/", "a/b/d"},
               {"../../x", "x"},
               {"a/b", "a/b"},
               {"a/../..", ""},
               {" a /b", " a /b"}};
  for (const auto& c : cases) EXPECT_EQ(clean(c.in), c.out) << c.in;
}

TEST(ResolveRules, MacOnlyIsTheLastElement) {
  EXPECT_TRUE(isMacOnly("x/.DS_Store/"));
  EXPECT_TRUE(isMacOnly(".DS_Store"));
  EXPECT_FALSE(isMacOnly(".DS_Store.bak"));
  EXPECT_FALSE(isMacOnly(".DS_Store/x"));
  EXPECT_FALSE(isMacOnly(""));
}

TEST_F(Resolve, SectionNames) {
  auto saved = store::saveConnection(store::Connection{"", "Disk", "custom", "local"}, {});
  ASSERT_TRUE(saved.ok());
  struct {
    std::string id, section, error;
  } cases[] = {
      {"local", ":local", ""},
      {"rclone:nas", "nas", ""},
      {"rclone:a:b", "a:b", ""},
      {"rclone:", "", "empty rclone remote name"},
      {saved->id, "vnt@" + saved->id, ""},
      {"0123456789ab", "", "no connection \"0123456789ab\""},
      {"vantrel:minio", "", "Vantrel isn't running a storage service named \"minio\""},
      {"dodezazav:g1", "", "DodezazAV has no Garage instance \"g1\""},
  };
  for (const auto& c : cases) {
    auto s = section(Context::background(), c.id);
    if (c.error.empty()) {
      ASSERT_TRUE(s.ok()) << c.id << ": " << s.error().message;
      EXPECT_EQ(*s, c.section);
    } else {
      ASSERT_FALSE(s.ok()) << c.id;
      EXPECT_EQ(s.error().message, c.error);
    }
  }
}

TEST_F(Resolve, ThisComputerIsTheLocalBackendAtTheRoot) {
  auto r = rootFs(Context::background(), "local");
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->fs, ":local:/");
  EXPECT_EQ(r->section, ":local");
  EXPECT_TRUE(r->features.isLocal);
  EXPECT_FALSE(r->features.bucketBased);

  writeFile("here/a.txt", "a");
  auto d = dirFs(Context::background(), "local", root.path() + "/here/");
  ASSERT_TRUE(d.ok()) << d.error().message;
  EXPECT_EQ(d->fs, ":local:/" + clean(root.path()) + "/here");
  EXPECT_EQ(names(libraryCall("operations/list", {{"fs", d->fs}, {"remote", ""}})),
            std::vector<std::string>{"a.txt"});
}

TEST_F(Resolve, SavedLocalConnectionOpensAtAnAbsolutePath) {
  auto saved = store::saveConnection(store::Connection{"", "Disk", "custom", "local"}, {});
  ASSERT_TRUE(saved.ok());
  ASSERT_TRUE(rcfg::reload().ok());
  auto r = rootFs(Context::background(), saved->id);
  ASSERT_TRUE(r.ok()) << r.error().message;
  // The library child refuses "@" in names: it knows the section by a name derived from it.
  std::string child = rcfg::childName("vnt@" + saved->id);
  EXPECT_EQ(child.rfind("vnt_" + saved->id + "_", 0), 0u) << child;
  EXPECT_EQ(r->fs, child + ":/");
  EXPECT_EQ(r->type, "local");
  EXPECT_TRUE(r->features.isLocal);

  writeFile("docs/x.txt", "x");
  auto listing =
      libraryCall("operations/list", {{"fs", r->fs}, {"remote", clean(root.path() + "/docs")}});
  EXPECT_EQ(names(listing), std::vector<std::string>{"x.txt"});
}

TEST_F(Resolve, AFileIsNoFolder) {
  std::string file = writeFile("f.txt", "hi");
  auto d = dirFs(Context::background(), "local", file);
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().message, file + " is a file, not a folder");

  auto missing = rootFs(Context::background(), "rclone:nope");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message,
            "didn't find section in config file");  // the library's own words
}

TEST_F(Resolve, WhoKeepsMacFiles) {
  auto disk = store::saveConnection(store::Connection{"", "Disk", "custom", "local"}, {});
  auto s3 =
      store::saveConnection(store::Connection{"", "S3", "s3", "s3", {{"provider", "AWS"}}}, {});
  ASSERT_TRUE(disk.ok() && s3.ok());
  ASSERT_TRUE(rcfg::reload().ok());
  EXPECT_TRUE(keepsMacFiles("local"));
  EXPECT_TRUE(keepsMacFiles(disk->id));
  EXPECT_TRUE(keepsMacFiles("rclone:nas"));    // sftp
  EXPECT_TRUE(keepsMacFiles("rclone:box"));    // smb
  EXPECT_TRUE(keepsMacFiles("0123456789ab"));  // unknown: counts as keeping them
  EXPECT_FALSE(keepsMacFiles(s3->id));
}

TEST_F(Resolve, MacFilesFilterRules) {
  auto s3 =
      store::saveConnection(store::Connection{"", "S3", "s3", "s3", {{"provider", "AWS"}}}, {});
  ASSERT_TRUE(s3.ok());
  ASSERT_TRUE(rcfg::reload().ok());
  auto ctx = Context::background();

  auto none = macFilesFilter(ctx, "rclone:nas", {}, {});
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->is_null());

  auto onlyMac = macFilesFilter(ctx, s3->id, {}, {});
  ASSERT_TRUE(onlyMac.ok()) << onlyMac.error().message;
  EXPECT_EQ(*onlyMac, Json::parse(R"({"FilterRule":["- .DS_Store"]})"));

  auto rules = macFilesFilter(ctx, s3->id, {"*.jpg", "docs/**"}, {"tmp/**"});
  ASSERT_TRUE(rules.ok()) << rules.error().message;
  EXPECT_EQ(
      *rules,
      Json::parse(R"({"FilterRule":["- .DS_Store","+ *.jpg","+ docs/**","- tmp/**","- **"]})"));

  auto bad = macFilesFilter(ctx, "local", {"[a"}, {});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message.rfind("filters: ", 0), 0u) << bad.error().message;
  EXPECT_NE(bad.error().message.find("[a"), std::string::npos) << bad.error().message;

  // The filter does what it says when a call carries it.
  writeFile("tree/a.jpg", "a");
  writeFile("tree/.DS_Store", "x");
  writeFile("tree/b.txt", "b");
  auto listing =
      libraryCall("operations/list",
                  withFilter({{"fs", ":local:" + root.path() + "/tree"}, {"remote", ""}}, *rules));
  EXPECT_EQ(names(listing), std::vector<std::string>{"a.jpg"});
}

}  // namespace
}  // namespace vfs::engine
