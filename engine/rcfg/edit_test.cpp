// Guarded edits of rclone.conf: references, renames, cascades, the version token and the backup.
#include "rcfg/edit.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "library/rclone.h"
#include "rcfg/conffile.h"
#include "rcfg/storage.h"
#include "testsupport/run.h"

namespace vfs::rcfg {
namespace {

using test::ScopedEnv;
using test::TempDir;

using test::slurp;

TEST(References, NamesAndRewrites) {
  // "/local/path" has no colon and gives nothing, the label is set aside to reach src, and "x:y:z"
  // ends at its first colon.
  EXPECT_EQ(references("/local/path other:bucket label=src:dir x:y:z"),
            (std::vector<std::string>{"other", "src", "x"}));
  // An empty label, as in "=e:f", is still set aside, while ":g" has nothing before its colon and
  // names no remote.
  EXPECT_EQ(references("a=b:c:d =e:f :g"), (std::vector<std::string>{"b", "e"}));
  // The double space shrinks to one because the words are split and joined again.
  EXPECT_EQ(rewriteRefs("a:x b2:y  c=a:z", "a", "b"), "b:x b2:y c=b:z");
  EXPECT_EQ(rewriteRefs("ab:x /a:y", "a", "b"), "ab:x /a:y");
}

// Members are initialised in the order they are declared, so root must stay first: the environment
// and both paths are built from it.
class Editing : public ::testing::Test {
 protected:
  TempDir root;
  ScopedEnv rootEnv{"VANTRELFS_ROOT", root.path()};
  ScopedEnv noKeyring{"VANTRELFS_NO_KEYCHAIN", "1"};
  ScopedEnv noPass{"RCLONE_CONFIG_PASS", ""};
  std::string conf = root.path() + "/rclone.conf";
  std::string backup = conf + ".vantrelfs-backup";

  void install(const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, which writes the text out
    // before the overlay loads it.
    std::ofstream(conf) << text;
    rcfg::install(conf);
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_TRUE(reload().ok());
  }
};

TEST_F(Editing, UsedByListsOtherRemotesSorted) {
  install(
      "[a]\ntype = local\n\n[u]\ntype = union\nupstreams = a:x b:y\n\n[c]\ntype = alias\nremote = "
      "a:z\n\n"
      "[self]\ntype = alias\nremote = self:q\n");
  auto used = usedBy();
  // u comes before c in the file, so this also checks the sorting. b has no section of its own and
  // is still reported.
  EXPECT_EQ(used["a"], (std::vector<std::string>{"c", "u"}));
  EXPECT_EQ(used["b"], std::vector<std::string>{"u"});
  EXPECT_EQ(used.count("self"), 0u);
}

TEST_F(Editing, RenameRewritesReferencesAndBacksUpOnce) {
  // The alias points at a real directory holding one file, so the listing further down can prove
  // that the renamed chain resolves.
  std::string target = root.path() + "/t";
  std::filesystem::create_directories(target);
  std::ofstream(target + "/file") << "x";
  install("[a]\ntype = alias\nremote = " + target +
          "\n\n[u]\ntype = union\nupstreams = a:x b2:y  c=a:z\n\n"
          "[v]\ntype = alias\nremote = a:\n");
  // Text and token are both taken before the first change: one to compare with the backup, the
  // other to serve later as a stale token.
  std::string original = slurp(conf);
  std::string version = rcfg::version();
  ASSERT_FALSE(version.empty());

  // Setting "type" to s3 and deleting it are both ignored, while the rename and the note in the
  // same call take effect.
  ASSERT_TRUE(update(version, "a", "b", {{"type", "s3"}, {"note", "n"}}, {"type"}).ok());
  auto remotes = rcloneRemotes();
  ASSERT_EQ(remotes.size(), 3u);
  EXPECT_EQ(remotes[0].name, "b");
  EXPECT_EQ(remotes[0].type, "alias");  // "type" is never set or deleted here
  EXPECT_EQ(getValue("u", "upstreams"), "b:x b2:y c=b:z");
  EXPECT_EQ(getValue("b", "note"), "n");
  EXPECT_EQ(slurp(backup), original);
  struct stat st {};
  ASSERT_EQ(::stat(backup.c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The library sees the renamed remote, also through the one that names it.
  auto listing = library::Rclone::shared().call(Context::background(), "operations/list",
                                                {{"fs", "v:"}, {"remote", ""}});
  ASSERT_TRUE(listing.ok()) << listing.error().message;
  EXPECT_EQ((*listing)["list"][0]["Name"], "file");

  // A stale token changes nothing; the backup stays as it was made.
  ASSERT_FALSE(update(version, "b", "", {{"note", "m"}}, {}).ok());
  EXPECT_EQ(update(version, "b", "", {{"note", "m"}}, {}).error().message, kChangedOutside);
  EXPECT_EQ(getValue("b", "note"), "n");
  // The note is set and deleted in one call. Deletions run last, so it is gone afterwards.
  ASSERT_TRUE(update("", "b", "", {{"note", "m"}}, {"note"}).ok());  // no token: no check
  EXPECT_FALSE(getValue("b", "note"));
  // Two changes have succeeded by now, and the backup still holds the text from before the first.
  EXPECT_EQ(slurp(backup), original);
}

TEST_F(Editing, RefusedChanges) {
  install("[a]\ntype = local\n\n[b]\ntype = local\n");
  // An empty newName means no rename. The first two cases fail inside the edit, when the sections
  // are looked up; the others are refused before change is called. In the last expected message
  // the line break appears as a backslash and an n, because the name is quoted.
  struct {
    std::string name, newName;
    std::map<std::string, std::string> values;
    std::string error;
  } cases[] = {
      {"x", "", {}, "no remote \"x\" in rclone.conf"},
      {"a", "b", {}, "a remote named \"b\" already exists"},
      {"a",
       "a@b",
       {},
       "config name contains invalid characters - may only contain `0-9`, `A-Z`, `a-z`, `_`, `-`, "
       "`.` and space"},
      {"a", "-a", {}, "config name starts with `-`"},
      {"a", "", {{"k", "x\n[evil]\ntype = local"}}, "the value of k can't hold a line break"},
      {"a",
       "",
       {{"k = v\n[evil]", "x"}},
       "option name \"k = v\\n[evil]\" can't be written to rclone.conf"},
  };
  std::string before = slurp(conf);
  for (const auto& c : cases) {
    // The empty token skips the version check, so that can't be the reason for a refusal.
    auto st = update("", c.name, c.newName, c.values, {});
    ASSERT_FALSE(st.ok()) << c.name << " " << c.newName;
    EXPECT_EQ(st.error().message, c.error);
  }
  EXPECT_EQ(slurp(conf), before);
}

// Every value the engine writes reads back as itself, to the engine and to the library's own
// reader (`rclone config dump`), and the file stays readable for further edits.
TEST_F(Editing, ValuesReadBackExactlyAsSaved) {
  install("[a]\ntype = local\n");
  // These stress the quoting: quotes and backquotes that are paired, lone or tripled, white space
  // at the edges including non-ASCII spaces, characters that start comments or sections, and bytes
  // that aren't valid UTF-8.
  const std::vector<std::string> values = {
      "plain",
      "",
      "\"\"\"abc",
      "\"\"\"abc\"\"\"",
      "a`b",
      "`abc",
      "abc`",
      "`",
      "``",
      "x\"y`z",
      "\"quoted\"",
      "\fabc",
      "\vabc",
      "abc\f",
      " lead",
      "trail ",
      "\tboth\t",
      "\xc2\xa0nbsp",
      "ideo\xe3\x80\x80",
      "a = b : c",
      "#hash",
      ";semi",
      "[s]",
      "\xff\xfe",
      "\xc2",
  };
  std::map<std::string, std::string> set;
  // Keys follow the index, so "plain" is stored as v0, which the last check looks for in the file.
  for (size_t i = 0; i < values.size(); i++) set["v" + std::to_string(i)] = values[i];
  ASSERT_TRUE(update("", "a", "", set, {}).ok());
  // Loading again makes the comparison below use what was parsed from disk and not what the edit
  // left in memory.
  ASSERT_TRUE(reload().ok());
  ASSERT_TRUE(writable().ok()) << writable().error().message;
  auto engine = remoteValues("a");
  ASSERT_TRUE(engine.ok()) << engine.error().message;
  auto dump = test::runProgram({"rclone", "config", "dump", "--config", conf}, "", {});
  ASSERT_EQ(dump.status, 0) << dump.err;
  // With exceptions turned off, bad JSON gives a discarded value, which the next line reports
  // along with the output.
  auto lib = Json::parse(dump.out, nullptr, false);
  ASSERT_TRUE(lib.is_object()) << dump.out;
  for (const auto& [key, want] : set) {
    EXPECT_EQ((*engine)[key], want) << key << " as the engine reads it; file:\n" << slurp(conf);
    // The library shows invalid UTF-8 as U+FFFD; those values are checked by the engine alone.
    if (want.find_first_of("\xff\xfe") != std::string::npos || want == "\xc2") continue;
    // v1 holds an empty string, so a missing key has to be told apart from an empty value before
    // comparing.
    ASSERT_TRUE(lib["a"].contains(key)) << key;
    EXPECT_EQ(lib["a"][key].get<std::string>(), want) << key << " as the library reads it; file:\n"
                                                      << slurp(conf);
  }
  // A later edit still works, and values that need no quotes are written as they are.
  ASSERT_TRUE(update("", "a", "", {{"note", "n"}}, {}).ok());
  EXPECT_NE(slurp(conf).find("\nv0 = plain\n"), std::string::npos) << slurp(conf);
}

TEST_F(Editing, DeleteCascadesBreadthFirst) {
  // b refers to a and c refers to b, while d stands apart and must survive the cascade.
  install(
      "[a]\ntype = local\n\n[b]\ntype = alias\nremote = a:x\n\n[c]\ntype = alias\nremote = b:y\n\n"
      "[d]\ntype = local\n");
  auto refused = deleteRemote("", "a", false);
  ASSERT_FALSE(refused.ok());
  // Only direct users are named: c depends on a through b and doesn't appear.
  EXPECT_EQ(refused.error().message, "a is used by b; delete those too, or change them first");
  auto deleted = deleteRemote("", "a", true);
  ASSERT_TRUE(deleted.ok()) << deleted.error().message;
  EXPECT_EQ(*deleted, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(slurp(conf), "[d]\ntype = local\n\n");
  // a is gone and nothing refers to it, so the refusal comes from the lookup inside the edit, even
  // with cascade.
  EXPECT_FALSE(deleteRemote("", "a", true).ok());
}

TEST_F(Editing, OnlyAReadableFileCanChange) {
  rcfg::install(root.path() + "/none.conf");
  ASSERT_TRUE(reload().ok());
  EXPECT_EQ(writable().error().message, "there's no rclone.conf at " + root.path() + "/none.conf");
  EXPECT_EQ(version(), "");
  // remoteValues checks the file's state before it looks for the section, so it passes on the same
  // error as writable.
  EXPECT_EQ(remoteValues("a").error().message, writable().error().message);

  // The line "x" has no separator, so the load fails and its message ends up in the text from
  // writable.
  install("[a]\ntype = local\nx\n");
  EXPECT_EQ(writable().error().message, "rclone.conf can't be read: could not parse line: x");

  install(std::string(kEncryptedMarker) + "\n\nRCLONE_ENCRYPT_V0:\nAAAA\n");
  EXPECT_EQ(writable().error().message, "rclone.conf is encrypted; edit it with `rclone config`");
  // Asking for the state or for values makes no backup; only a change does.
  EXPECT_FALSE(std::filesystem::exists(backup));
}

}  // namespace
}  // namespace vfs::rcfg
