// Names that aren't valid UTF-8: the library lists each such byte as U+FFFD, and every name it
// lists can be copied, moved, renamed and deleted by that listed form, on this computer and on
// an sftp peer; two names that read the same fail clearly and lose nothing.
#include "engine/browse/oddnames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "rcfg/obscure.h"
#include "testsupport/peers.h"
#include "testsupport/run.h"

namespace vfs::engine {
namespace {

namespace fs = std::filesystem;

// The three UTF-8 bytes of U+FFFD. Raw names below use hex escapes, which swallow every hex digit
// that follows, so the character after an escape must not be one: in "bad\xFFname" the "n" ends
// it.
const std::string kMark = "\xEF\xBF\xBD";

// Each case compares a name's raw bytes with its listed form. Valid sequences of two and four
// bytes pass unchanged. An invalid sequence gets one mark per byte, not one for the whole.
TEST(ShownName, MarksEachByteThatIsNotUtf8AsTheLibraryDoes) {
  struct Case {
    std::string raw, shown;
  };
  // The rejected sequences are well formed at first sight. C0 AF would decode to 2F ("/"), ED A0
  // 80 to U+D800 and F4 90 80 80 to U+110000, so the decoded value has to be checked as well as
  // the byte pattern.
  std::vector<Case> cases = {
      {"plain.txt", "plain.txt"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"bad\xFFname", "bad" + kMark + "name"},
      {"two\xFE\xFD", "two" + kMark + kMark},
      {"cut\xE2\x82", "cut" + kMark + kMark},    // a sequence cut short: one mark per byte
      {"over\xC0\xAF", "over" + kMark + kMark},  // overlong "/"
      {"sur\xED\xA0\x80", "sur" + kMark + kMark + kMark},              // a surrogate
      {"big\xF4\x90\x80\x80", "big" + kMark + kMark + kMark + kMark},  // above U+10FFFF
      {"emoji\xF0\x9F\x98\x80", "emoji\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(shownName(c.raw), c.shown) << c.raw;
  // All seven special characters gain a backslash and the letters stay as they are. The C++
  // literal doubles each backslash, so the escaped backslash itself shows as four.
  EXPECT_EQ(globEscape("a*b?[c]{d}\\e"), "a\\*b\\?\\[c\\]\\{d\\}\\\\e");
}

// Builds a source tree with raw bytes in its names and an empty destination, then drives the
// engine by listed names. Checks read the disk directly by raw bytes, so they don't depend on the
// name matching under test.
class OddNames : public ::testing::Test {
 protected:
  void SetUp() override {
    m_src = m_tree.path() + "/src";
    m_dst = m_tree.path() + "/dst";
    // The bytes go to disk as they stand, so the temporary folder must be on a file system that
    // accepts names outside UTF-8.
    fs::create_directories(m_src + "/dir\xFE/sub");
    // Holds no file, so a copy that only walked files would lose it.
    fs::create_directories(m_src + "/dir\xFE/empty");
    // An empty sibling of the odd items: a move that cleaned up empty folders across the whole
    // parent would take it too.
    fs::create_directories(m_src + "/emptysib");
    fs::create_directories(m_dst);
    write(m_src + "/bad\xFFname", "odd");
    write(m_src + "/dir\xFE/sub/inner.txt", "inner");
    write(m_src + "/keep.txt", "keep");
    // This name and the next differ only in their last byte and are both listed as "twin" plus one
    // mark. Their different contents show which one was touched.
    write(m_src + "/twin\xFD", "one");
    write(m_src + "/twin\xFC", "two");
  }

  static void write(const std::string& path, const std::string& body) {
    std::ofstream(path, std::ios::binary) << body;
  }

  // One engine method through `vantrelfs call`: its result, or {"error": message}.
  Json call(const std::string& method, const Json& params) {
    // Each call is an engine run of its own, so steps of a test share only what is on disk.
    auto r = test::runEngine({"call", method, params.dump()}, "",
                             {{"VANTRELFS_ROOT", m_root.path()},
                              {"VANTRELFS_CACHE", m_root.path() + "/cache"},
                              {"VANTRELFS_NO_KEYCHAIN", "1"},
                              {"VANTRELFS_RCLONE_CONFIG", m_rcloneConf}});
    if (r.status != 0) return Json{{"error", r.err}};
    // Parsing without exceptions: output that isn't JSON becomes an error reply that shows the
    // text, instead of ending the test with a throw.
    auto j = Json::parse(r.out, nullptr, false);
    return j.is_discarded() ? Json{{"error", "not JSON: " + r.out}} : j;
  }
  // Moves go through "transfers.copy" too; `kind` alone tells them apart. `to` is the folder that
  // receives the items, not their new name.
  Json transfer(const std::string& kind, const std::string& source,
                const std::vector<std::string>& paths, const std::string& to,
                const std::string& toConnection = "local") {
    return call("transfers.copy", {{"kind", kind},
                                   {"source", source},
                                   {"paths", paths},
                                   {"destination", {{"connection", toConnection}, {"path", to}}}});
  }
  // The dump keeps the JSON quotes, so even an error with an empty message differs from "", which
  // stands for success. Tests search it for a part of the message.
  static std::string error(const Json& r) { return r.contains("error") ? r["error"].dump() : ""; }

  // The engine's own root is apart from the tree, so its files never show up in a listing or an
  // emptiness check.
  test::TempDir m_root, m_tree;
  std::string m_src, m_dst, m_rcloneConf;
};

// The steps build on one another: the move needs the source folder the copy left, the rename needs
// the source file, and the final delete clears what the copy and the move put in the destination.
TEST_F(OddNames, ListedFormsCopyMoveRenameAndDeleteOnThisComputer) {
  auto listing = call("list", {{"connection", "local"}, {"path", m_src}});
  ASSERT_EQ(error(listing), "");
  std::vector<std::string> names;
  for (const auto& e : listing["entries"]) names.push_back(e["name"]);
  // Folders come first, then files, each group by name. Both twins are listed although they read
  // the same.
  EXPECT_EQ(names, (std::vector<std::string>{"dir" + kMark, "emptysib", "bad" + kMark + "name",
                                             "keep.txt", "twin" + kMark, "twin" + kMark}));

  // Copies keep the name's bytes and everything below a folder, empty folders included.
  std::string file = m_src + "/bad" + kMark + "name", dir = m_src + "/dir" + kMark;
  auto copied = transfer("copy", "local", {file, dir}, m_dst);
  ASSERT_EQ(error(copied), "") << copied.dump();
  EXPECT_EQ(test::slurp(m_dst + "/bad\xFFname"), "odd");
  EXPECT_EQ(test::slurp(m_dst + "/dir\xFE/sub/inner.txt"), "inner");
  EXPECT_TRUE(fs::is_directory(m_dst + "/dir\xFE/empty"));
  EXPECT_EQ(test::slurp(m_src + "/bad\xFFname"), "odd");

  // A move takes the item away and leaves its siblings, empty ones included.
  fs::remove_all(m_dst + "/dir\xFE");
  auto moved = transfer("move", "local", {dir}, m_dst);
  ASSERT_EQ(error(moved), "") << moved.dump();
  EXPECT_FALSE(fs::exists(m_src + "/dir\xFE"));
  // The copied folder was removed from the destination before the move, so this content can only
  // have come from the move.
  EXPECT_EQ(test::slurp(m_dst + "/dir\xFE/sub/inner.txt"), "inner");
  EXPECT_TRUE(fs::is_directory(m_src + "/emptysib"));

  // A rename gives the file a name of valid UTF-8; never over an existing file.
  auto over =
      call("rename", {{"connection", "local"}, {"from", file}, {"to", m_src + "/keep.txt"}});
  EXPECT_NE(error(over).find("already exists"), std::string::npos) << over.dump();
  // The refused rename must leave its source as well, since the next rename uses it.
  EXPECT_EQ(test::slurp(m_src + "/keep.txt"), "keep");
  auto renamed =
      call("rename", {{"connection", "local"}, {"from", file}, {"to", m_src + "/fixed.txt"}});
  ASSERT_EQ(error(renamed), "") << renamed.dump();
  EXPECT_EQ(test::slurp(m_src + "/fixed.txt"), "odd");
  EXPECT_FALSE(fs::exists(m_src + "/bad\xFFname"));

  // Deletes of a file and of a folder with everything in it.
  auto deleted =
      call("delete", {{"connection", "local"},
                      {"paths", {m_dst + "/bad" + kMark + "name", m_dst + "/dir" + kMark}}});
  ASSERT_EQ(error(deleted), "") << deleted.dump();
  // The copied file and the moved folder were the only items here, so an empty folder proves both
  // deletes, including the nested file.
  EXPECT_TRUE(fs::is_empty(m_dst));
  EXPECT_EQ(test::slurp(m_src + "/keep.txt"), "keep");
}

TEST_F(OddNames, NamesThatReadTheSameFailAndStay) {
  std::string twin = m_src + "/twin" + kMark;
  struct Case {
    const char* what;
    Json reply;
  };
  // The calls run in this order while the list is built, before any check. Had one wrongly taken a
  // twin away, the remaining name would be unambiguous and the later calls would no longer report
  // a clash.
  std::vector<Case> cases = {
      {"delete", call("delete", {{"connection", "local"}, {"paths", {twin}}})},
      {"copy", transfer("copy", "local", {twin}, m_dst)},
      {"move", transfer("move", "local", {twin}, m_dst)},
      {"rename", call("rename", {{"connection", "local"}, {"from", twin}, {"to", m_src + "/t"}})}};
  for (const auto& c : cases)
    EXPECT_NE(error(c.reply).find("read the same"), std::string::npos) << c.what << c.reply.dump();
  EXPECT_EQ(test::slurp(m_src + "/twin\xFD"), "one");
  EXPECT_EQ(test::slurp(m_src + "/twin\xFC"), "two");
  EXPECT_TRUE(fs::is_empty(m_dst));
}

// The peer serves m_src, so paths sent to it are relative to that folder and its results can be
// checked on this computer's disk.
TEST_F(OddNames, ListedFormsWorkOnAnSftpPeer) {
  test::RclonePeer peer({"sftp", m_src, "alice", "secret"});
  ASSERT_EQ(peer.error(), "");
  std::string rc = "[peer]\ntype = sftp\n";
  // rclone expects a `pass` value in its config in obscured form; the other settings are written
  // as they are.
  for (auto [k, v] : peer.settings())
    rc += k + " = " + (k == "pass" ? *rcfg::obscure(v) : v) + "\n";
  m_rcloneConf = m_root.path() + "/rclone.conf";
  write(m_rcloneConf, rc);

  auto listing = call("list", {{"connection", "rclone:peer"}, {"path", ""}});
  ASSERT_EQ(error(listing), "");
  // Index 2 because the folders "dir" plus mark and "emptysib" are listed before the files.
  EXPECT_EQ(listing["entries"][2]["name"], "bad" + kMark + "name");

  // Down to this computer, up again under the same bytes, then deleted on the peer.
  auto down = transfer("copy", "rclone:peer", {"bad" + kMark + "name"}, m_dst);
  ASSERT_EQ(error(down), "") << down.dump();
  EXPECT_EQ(test::slurp(m_dst + "/bad\xFFname"), "odd");
  // Only the folder changes. The last segment stays the same, so the item can keep its bytes.
  auto moved = call("rename", {{"connection", "rclone:peer"},
                               {"from", "bad" + kMark + "name"},
                               {"to", "emptysib/bad" + kMark + "name"}});
  ASSERT_EQ(error(moved), "") << moved.dump();
  EXPECT_EQ(test::slurp(m_src + "/emptysib/bad\xFFname"), "odd");
  auto renamed = call("rename", {{"connection", "rclone:peer"},
                                 {"from", "emptysib/bad" + kMark + "name"},
                                 {"to", "emptysib/fixed"}});
  // On a peer a new last segment is refused, unlike on this computer. The item must stay in place,
  // as the delete below still names it there.
  EXPECT_NE(error(renamed).find("can't give such an item a new name"), std::string::npos)
      << renamed.dump();
  auto deleted = call("delete", {{"connection", "rclone:peer"},
                                 {"paths", {"emptysib/bad" + kMark + "name", "dir" + kMark}}});
  ASSERT_EQ(error(deleted), "") << deleted.dump();
  // is_empty throws for a path that doesn't exist, so this also checks that the folder outlives
  // its only item.
  EXPECT_TRUE(fs::is_empty(m_src + "/emptysib"));
  EXPECT_FALSE(fs::exists(m_src + "/dir\xFE"));
  EXPECT_EQ(test::slurp(m_src + "/keep.txt"), "keep");
}

}  // namespace
}  // namespace vfs::engine
