// rclone.conf text and obscured passwords, checked against the rclone command itself.
#include "rcfg/conffile.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "base/json.h"
#include "rcfg/obscure.h"
#include "testsupport/run.h"

namespace vfs::rcfg {
namespace {

// Runs a command line and returns its standard output (stderr dropped).
std::string run(const std::string& cmd) {
  // A command that can't be started gives an empty string, and the exit status isn't looked at, so
  // a failure shows up in what the caller does with the output.
  std::string out;
  FILE* p = ::popen((cmd + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

using test::slurp;

Json asJson(const ConfFile& f) {
  Json j = Json::object();
  for (const auto& s : f.sections()) {
    Json sec = Json::object();
    for (const auto& [k, v] : f.values(s)) sec[k] = v;
    j[s] = sec;
  }
  return j;
}

// Checks both directions, since a fault shared by obscure and reveal would pass a round trip
// between those two: rclone's output goes through reveal, and the output of obscure through
// rclone.
TEST(ObscureTest, RoundTripsWithTheLibrary) {
  // The single quotes around it in the command keep the shell from expanding "$$".
  const std::string clear = "pa$$ wörd-42";
  std::string byLibrary = run("rclone obscure '" + clear + "'");
  while (!byLibrary.empty() && byLibrary.back() == '\n') byLibrary.pop_back();
  auto revealed = reveal(byLibrary);
  ASSERT_TRUE(revealed.ok()) << revealed.error().message;
  EXPECT_EQ(*revealed, clear);

  auto ours = obscure(clear);
  ASSERT_TRUE(ours.ok());
  EXPECT_EQ(run("rclone reveal '" + *ours + "'"), clear + "\n");
  EXPECT_NE(*obscure(clear), *ours);  // a fresh IV every time
  EXPECT_EQ(ours->find_first_of("+/="), std::string::npos);

  EXPECT_FALSE(reveal("abc").ok());
  EXPECT_FALSE(reveal("not base64!").ok());
}

TEST(ConfFileTest, ReadsValuesAsTheLibraryDoes) {
  // Nearly every line tries one reading rule: "e" keeps "# c" in its value, "q" ends at its last
  // triple quote and gives a"""b, "bt" is a lone backquote taken literally, and the second [r1]
  // adds to the first.
  const std::string text =
      "\xEF\xBB\xBF# top\nk0 = v0\n[r1]\ntype = alias\na = \"\"\"abc\"\"\"\nb = `abc`\nc = "
      "'abc'\nd = \"abc\"\n"
      "e = abc # c\nf: colon\n  g   =    spaced   \nh=nospace\ni = x = y\nempty =\nq = "
      "\"\"\"a\"\"\"b\"\"\"\n"
      "bt = `\n[ r2 ]\ntype=local\n[r1]\nextra = dup\n";
  test::TempDir dir;
  std::string path = dir.path() + "/r.conf";
  std::ofstream(path) << text;
  auto parsed = ConfFile::parse(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  // The expected values come from the installed rclone rather than from a list here.
  EXPECT_EQ(asJson(*parsed), Json::parse(run("rclone --config '" + path + "' config dump")));
}

// Messages are compared in full, with the offending line in them. The two unclosed quotes, of six
// and two characters, are just long enough for unquote to take them as opened.
TEST(ConfFileTest, RefusesWhatTheLibraryRefuses) {
  struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"[r1]\ntype = local\ngarbage\n", "could not parse line: garbage"},
      {"[r1]\n= novalue\n", "could not parse line: = novalue"},
      {"[unterminated\n", "could not parse line: [unterminated"},
      {"[]\nx = 1\n", "empty section name not allowed"},
      {"[r]\nq = \"\"\"abc\n", "could not parse line: q = \"\"\"abc"},
      {"[r]\nq = `a\n", "could not parse line: q = `a"},
  };
  for (const auto& c : cases) {
    auto parsed = ConfFile::parse(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error().message, c.error);
  }
}

TEST(ConfFileTest, WritesAsTheLibraryWrites) {
  // What `rclone config create` writes, byte for byte, comments kept where they were.
  const std::string text =
      "# c1\n[r1]\n# c2\ntype = local\n; c3\nK = Upper\nk = lower\nempty = \n\n"
      "# between\n[r3]\ntype = local\n\n";
  auto parsed = ConfFile::parse(text);
  ASSERT_TRUE(parsed.ok());
  // K and k have to stay separate keys, and each comment has to come back above the line it
  // preceded.
  EXPECT_EQ(parsed->serialise(), text);

  ConfFile f;
  f.set("s", "type", "alias");
  f.set("s", "plain", "a\"b'c");
  // Written bare, this value would lose its backquotes on reading, so it goes into the file as
  // ``x``.
  f.set("s", "tick", "`x`");
  f.set("s", "both", "`\"x\"`");
  test::TempDir dir;
  std::string path = dir.path() + "/w.conf";
  std::ofstream(path) << f.serialise();
  Json dump = Json::parse(run("rclone --config '" + path + "' config dump"));
  EXPECT_EQ(dump["s"]["plain"], "a\"b'c");
  EXPECT_EQ(dump["s"]["both"], "`\"x\"`");
  EXPECT_EQ(asJson(*ConfFile::parse(slurp(path))), dump);  // even where the library loses quotes

  // The rename leaves the section in its place, so "t" still comes before "u", which set adds at
  // the end.
  f.renameSection("s", "t");
  f.set("u", "type", "local");
  f.remove("t", "tick");
  EXPECT_EQ(f.sections(), (std::vector<std::string>{"t", "u"}));
  EXPECT_FALSE(f.get("t", "tick"));
  f.removeSection("t");
  EXPECT_EQ(f.serialise(), "[u]\ntype = local\n\n");
}

TEST(ConfFileTest, EncryptedFileRoundTripsWithTheLibrary) {
  test::TempDir dir;
  std::string path = dir.path() + "/enc.conf";
  ConfFileStore store;
  store.path = path;
  // Set by hand, with no file loaded before, this is enough to make the first save encrypt.
  store.password = "correct horse";
  store.data.set("nas", "type", "sftp");
  store.data.set("nas", "host", "example.org");
  ASSERT_TRUE(store.save().ok());

  std::string text = slurp(path);
  EXPECT_TRUE(hasEncryptedMarker(text));
  EXPECT_TRUE(isEncrypted(text));
  EXPECT_EQ(text.find("example.org"), std::string::npos);
  // rclone opening the file shows that the key, the place of the nonce and the base64 form all
  // match its own.
  EXPECT_EQ(Json::parse(run("RCLONE_CONFIG_PASS='correct horse' rclone --config '" + path +
                            "' config dump")),
            Json::parse(R"({"nas":{"host":"example.org","type":"sftp"}})"));

  ConfFileStore back;
  back.path = path;
  std::string why;
  EXPECT_EQ(back.load("wrong", &why), ConfFileStore::LoadResult::Failed);
  EXPECT_NE(why.find("wrong password"), std::string::npos) << why;
  ASSERT_EQ(back.load("correct horse", &why), ConfFileStore::LoadResult::Ok) << why;
  EXPECT_EQ(back.data.get("nas", "host"), "example.org");
  EXPECT_EQ(back.password, "correct horse");  // a save encrypts again
  // The same store has just loaded this file, yet an empty argument fails: load goes by the
  // password it is given, not by the one it kept.
  EXPECT_EQ(back.load("", &why), ConfFileStore::LoadResult::Failed);

  back.path = dir.path() + "/none.conf";
  // A missing file has to be told apart from one that can't be read.
  EXPECT_EQ(back.load("", &why), ConfFileStore::LoadResult::NotFound);
}

}  // namespace
}  // namespace vfs::rcfg
