/*
 * Exercises the connection store from the outside: tests save, edit and delete records through its
 * public functions, then check the returned record, the raw JSON on disk and the secret lookup
 * separately, since each can be wrong alone. Cases on the data folder share a fixture that starts
 * with no folder. Those that need a second process, or a limit that must not outlive the test,
 * fork a child and report back through its exit status, because a failed expectation in a child
 * would not reach the parent's test result.
 */
#include "store/connections.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "paths/paths.h"
#include "store/files.h"
#include "store/secrets.h"
#include "testsupport/datafolder.h"

namespace vfs::store {
namespace {

namespace fs = std::filesystem;

using test::EnvOverride;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives 0 when the path can't be read, so a missing file fails any comparison with a real mode.
// The mask keeps the setuid, setgid and sticky bits, so an unexpected one shows up too.
unsigned modeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Every test has its own data folder (created lazily, like a first run) and never
// touches a real keyring.
class StoreTest : public test::DataFolderTest {
 protected:
  StoreTest() : DataFolderTest("/data/VantrelFS") {}

  Connection make(const std::string& name) {
    Connection c;
    c.name = name;
    c.preset = "s3";
    c.backend = "s3";
    return c;
  }
  // A failed save is recorded as a test failure but doesn't stop the test; the caller then goes on
  // with an empty record.
  Connection save(const Connection& c, const std::map<std::string, std::string>& secrets = {}) {
    auto r = saveConnection(c, secrets);
    EXPECT_TRUE(r) << r.error().message;
    return r ? *r : Connection{};
  }
  Json fileJson() { return Json::parse(readAll(m_dir + "/connections.json")); }
};

// Runs fn in a child process and returns its exit status (0 when fn returned true).
template <class Fn>
pid_t spawn(Fn&& fn) {
  // The parent goes on at once with the child's pid, to be passed to waitOk. The child leaves
  // through _Exit, which skips destructors and exit handlers, so it never runs the parent's
  // fixture teardown or the remaining tests.
  pid_t pid = ::fork();
  if (pid == 0) std::_Exit(fn() ? 0 : 1);
  return pid;
}

// The pid is checked first because a failed fork gives -1, which waitpid would take as "any
// child". A child killed by a signal counts as a failure, like one that returned false.
bool waitOk(pid_t pid) {
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

TEST_F(StoreTest, DataFolderLocation) {
  // An absent value means the variable is unset, an empty one that it is set to nothing. The rows
  // fix the order of choice: a non-empty root wins and is kept verbatim, then an absolute XDG
  // path, then the home folder, then TMPDIR, then /tmp. A relative XDG path is passed over, and an
  // empty root counts as none.
  struct Case {
    std::optional<std::string> root, xdg, home, tmpdir;
    std::string want;
  } cases[] = {
      {std::nullopt, std::nullopt, "", "", "/tmp/.local/share/VantrelFS"},
      {std::nullopt, std::nullopt, "", "/var/tmp/x/", "/var/tmp/x/.local/share/VantrelFS"},
      {std::nullopt, std::nullopt, "/home/u//", std::nullopt, "/home/u/.local/share/VantrelFS"},
      {std::nullopt, "/x/data", "/home/u", std::nullopt, "/x/data/VantrelFS"},
      {std::nullopt, "relative/data", "/home/u", std::nullopt, "/home/u/.local/share/VantrelFS"},
      {"", std::nullopt, "/home/u", std::nullopt, "/home/u/.local/share/VantrelFS"},
      {"/srv/vfs//state/", "/x/data", "/home/u", std::nullopt, "/srv/vfs//state/"},
  };
  for (const auto& c : cases) {
    EnvOverride root("VANTRELFS_ROOT", c.root), xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home),
        tmp("TMPDIR", c.tmpdir);
    EXPECT_EQ(paths::root(), c.want);
  }
  // The root is used as given; every file path is the cleaned join.
  EnvOverride root("VANTRELFS_ROOT", "/srv/vfs//state/./");
  EXPECT_EQ(paths::root(), "/srv/vfs//state/./");
  EXPECT_EQ(paths::connections(), "/srv/vfs/state/connections.json");
  EXPECT_EQ(paths::lock(), "/srv/vfs/state/.lock");
  EXPECT_EQ(paths::settings(), "/srv/vfs/state/settings.json");
}

TEST_F(StoreTest, AScopeReadsTheFileOnceAndAfreshAfterItsOwnChanges) {
  Connection a = save(make("A"));
  std::string file = m_dir + "/connections.json";
  std::string before = readAll(file);
  {
    ConnectionsScope scope;
    // This lookup comes before the file is changed, so the scope's reading is certain to hold A by
    // then.
    ASSERT_TRUE(getConnection(a.id));
    // Another process empties the file: lookups within the scope keep the first reading.
    std::ofstream(file, std::ios::trunc) << "{\"connections\":[]}";
    ASSERT_TRUE(getConnection(a.id));
    EXPECT_EQ(connections()->size(), 1u);
    {
      ConnectionsScope inner;
      EXPECT_TRUE(getConnection(a.id));
    }
    EXPECT_TRUE(getConnection(a.id));  // an inner scope's end keeps the reading
    // A change saved through the store is read afresh (the emptied file, and the new one).
    Connection b = save(make("B"));
    // The save of B must start from the file on disk, not from the scope's reading. The file was
    // emptied, so the result is B alone; a save built on the old reading would bring A back and
    // give two records.
    auto list = connections();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].id, b.id);
    EXPECT_FALSE(getConnection(a.id));
  }
  // Without a scope every lookup reads the file.
  std::ofstream(file, std::ios::trunc) << before;
  EXPECT_TRUE(getConnection(a.id));
  std::ofstream(file, std::ios::trunc) << "{\"connections\":[]}";
  EXPECT_FALSE(getConnection(a.id));
}

TEST_F(StoreTest, FirstSaveCreatesPrivateFolderAndCleanFile) {
  ASSERT_FALSE(fs::exists(m_dir));
  // Settings are asked for while the folder is still absent, which must yield the defaults rather
  // than an error.
  Settings none = loadSettings();
  EXPECT_FALSE(none.editRcloneConf);
  EXPECT_FALSE(none.noFastList);

  save(make("One"));
  EXPECT_EQ(modeOf(m_dir), 0700u);
  EXPECT_EQ(modeOf(m_dir + "/.lock"), 0600u);
  EXPECT_EQ(modeOf(m_dir + "/connections.json"), 0600u);
  // A store file in a folder that doesn't exist yet gets its folder too.
  ASSERT_TRUE(writeJSON(m_dir + "/history/abc.json", Json::object({{"a", 1}})));
  EXPECT_EQ(modeOf(m_dir + "/history"), 0700u);

  // writeJSON builds each file under a name starting with ".tmp-" and renames it into place, so a
  // leftover here would mean a write that didn't finish its cleanup.
  for (const auto& e : fs::recursive_directory_iterator(m_dir))
    EXPECT_NE(e.path().filename().string().rfind(".tmp-", 0), 0u) << e.path();
  std::string text = readAll(m_dir + "/connections.json");
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(0, 20), "{\n  \"connections\": [");
  EXPECT_EQ(text.back(), '\n');
  // Together with the line above, this demands exactly one newline at the end.
  EXPECT_NE(text[text.size() - 2], '\n');
  EXPECT_EQ(readAll(m_dir + "/history/abc.json"), "{\n  \"a\": 1\n}\n");
}

TEST_F(StoreTest, RecordJsonShape) {
  Connection c = make("Mine");
  c.id = "0123456789ab";
  c.options = {{"region", "eu"}, {"Zone", "z"}, {"acl", "private"}};
  c.secrets = std::vector<std::string>{"password"};
  c.createdAt = *parseRFC3339("2024-03-07T14:05:00.120Z");
  c.updatedAt = *parseRFC3339("2024-03-07T14:05:09Z");
  // Option keys come out in byte order, so "Zone" precedes "acl" because capitals sort before
  // small letters. The fraction .120 loses its trailing zero, a whole second has no fraction, and
  // the empty root is left out.
  EXPECT_EQ(dumpCompact(toJson(c)),
            R"({"id":"0123456789ab","name":"Mine","preset":"s3","backend":"s3",)"
            R"("options":{"Zone":"z","acl":"private","region":"eu"},"secrets":["password"],)"
            R"("createdAt":"2024-03-07T14:05:00.12Z","updatedAt":"2024-03-07T14:05:09Z"})");
  // Empty options and an empty secrets list are both omitted. An empty list therefore doesn't
  // survive a round trip: it reads back as no list, the case checked on d below.
  c.options.clear();
  c.secrets = std::vector<std::string>{};
  c.root = "bucket/dir";
  EXPECT_EQ(
      dumpCompact(toJson(c)),
      R"({"id":"0123456789ab","name":"Mine","preset":"s3","backend":"s3","root":"bucket/dir",)"
      R"("createdAt":"2024-03-07T14:05:00.12Z","updatedAt":"2024-03-07T14:05:09Z"})");

  // Reading matches names without regard to case and ignores unknown members.
  Json j = Json::parse(R"({"ID":"aa","NAME":"n","Options":{"k":"v"},"colour":"red",)"
                       R"("createdat":"2024-01-02T03:04:05+01:00"})");
  Connection d;
  Decoder dec(j);
  decode(dec, d);
  ASSERT_TRUE(dec.ok()) << dec.error();
  EXPECT_EQ(d.id, "aa");
  EXPECT_EQ(d.name, "n");
  EXPECT_EQ(d.options.at("k"), "v");
  EXPECT_FALSE(d.secrets.has_value()) << "no list at all";
  // The offset is applied on reading: 03:04:05 at +01:00 is 02:04:05 in UTC.
  EXPECT_EQ(formatUTC(d.createdAt), "2024-01-02T02:04:05Z");

  Json withEmpty = Json::parse(R"({"secrets":[]})");
  Connection e;
  Decoder dec2(withEmpty);
  decode(dec2, e);
  ASSERT_TRUE(e.secrets.has_value()) << "an empty list is still a list";
  EXPECT_TRUE(e.secrets->empty());

  Json badTime = Json::parse(R"({"createdAt":"yesterday"})");
  Decoder dec3(badTime);
  decode(dec3, e);
  EXPECT_FALSE(dec3.ok());
}

TEST_F(StoreTest, NewConnectionKeepsItsSecretOutOfTheDataFolder) {
  // The random tail makes the value unique to this run, so finding it in a file can't be a
  // coincidence.
  const std::string value = "s3cr3t-VALUE-" + newID();
  Connection c = make("Photos");
  // The secret is deliberately placed among the plain options as well as in the secrets map.
  // Saving has to strip it from the options, or it would land in the file.
  c.options = {{"access_key_id", "AKIA"}, {"secret_access_key", value}};
  Connection saved = save(c, {{"secret_access_key", value}});

  EXPECT_EQ(saved.id.size(), 12u);
  EXPECT_EQ(saved.id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(saved.createdAt, saved.updatedAt);
  EXPECT_EQ(saved.options, (std::map<std::string, std::string>{{"access_key_id", "AKIA"}}));
  ASSERT_TRUE(saved.secrets.has_value());
  EXPECT_EQ(*saved.secrets, std::vector<std::string>{"secret_access_key"});

  Json stored = fileJson()["connections"][0];
  EXPECT_EQ(stored["id"], saved.id);
  EXPECT_EQ(stored["options"], Json::object({{"access_key_id", "AKIA"}}));
  EXPECT_EQ(stored["secrets"], Json::array({"secret_access_key"}));

  auto secret = store::secret(saved.id, "secret_access_key");
  ASSERT_TRUE(secret) << secret.error().message;
  EXPECT_EQ(*secret, value);
  // The scan covers every regular file below the folder, not just connections.json, so a copy left
  // in a temporary or side file would be found as well.
  for (const auto& e : fs::recursive_directory_iterator(m_dir)) {
    if (!e.is_regular_file()) continue;
    EXPECT_EQ(readAll(e.path().string()).find(value), std::string::npos) << e.path();
  }
}

TEST_F(StoreTest, EditingMergesSecretLists) {
  Connection first = save(make("Bucket"), {{"secret_access_key", "k1"}, {"session_token", "t1"}});
  Connection other = save(make("Other"));

  // No list in the record: the stored one is kept, times keep their roles.
  Connection edit = first;
  // Resetting the list is different from emptying it: without a list, the save takes over the
  // stored keys.
  edit.secrets.reset();
  edit.options["region"] = "eu";
  Connection kept = save(edit);
  ASSERT_TRUE(kept.secrets.has_value());
  EXPECT_EQ(*kept.secrets, (std::vector<std::string>{"secret_access_key", "session_token"}));
  EXPECT_EQ(kept.createdAt, first.createdAt);
  // Equality is allowed because both saves may fall on the same clock reading.
  EXPECT_GE(kept.updatedAt, first.updatedAt);

  // An empty value deletes the item and drops the key; a missing item is no error.
  Connection dropped = save(kept, {{"session_token", ""}, {"never_stored", ""}});
  // "never_stored" had no item to delete, and its empty value must not add the key to the list
  // either.
  EXPECT_EQ(*dropped.secrets, std::vector<std::string>{"secret_access_key"});
  EXPECT_EQ(secret(first.id, "session_token").error().message, "secret not found");
  EXPECT_EQ(*secret(first.id, "secret_access_key"), "k1");

  // The edited record keeps its place in the file.
  Json list = fileJson()["connections"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], first.id);
  EXPECT_EQ(list[0]["options"]["region"], "eu");
  EXPECT_EQ(list[0]["secrets"], Json::array({"secret_access_key"}));
  EXPECT_EQ(list[1]["id"], other.id);
}

TEST_F(StoreTest, BlankNameChangesNothing) {
  Connection stored = save(make("Keep"));
  std::string before = readAll(m_dir + "/connections.json");
  // The last name is an ideographic space and a no-break space, so trimming has to know Unicode
  // white space and not just the ASCII kind.
  for (std::string name : {"", "   ", "\t\n ", "\u3000\u00a0"}) {
    Connection fresh = make(name);
    // A secret is passed along to show that the name is checked before anything goes to the
    // keyring.
    auto r = saveConnection(fresh, {{"password", "pw"}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "a connection needs a name");

    Connection edit = stored;
    edit.name = name;
    auto r2 = saveConnection(edit, {{"password", "pw"}});
    ASSERT_FALSE(r2);
    EXPECT_EQ(r2.error().message, "a connection needs a name");
    EXPECT_FALSE(secret(stored.id, "password")) << "no secret written";
  }
  EXPECT_EQ(readAll(m_dir + "/connections.json"), before);
}

TEST_F(StoreTest, UnknownIdIsQuoted) {
  save(make("Some"));
  const std::string id = "no\"such\\id\n";
  // In this raw string the backslashes are literal, so the quote, the backslash and the newline of
  // the id are each expected in escaped form.
  const std::string want = R"(no connection "no\"such\\id\n")";
  Connection c = make("X");
  c.id = id;
  EXPECT_EQ(getConnection(id).error().message, want);
  // A non-empty id always means an edit; an unknown one is refused instead of creating a record
  // under it.
  EXPECT_EQ(saveConnection(c, {}).error().message, want);
  EXPECT_EQ(deleteConnection(id).error().message, want);
  EXPECT_EQ(setOption(id, "k", "v").error().message, want);
}

TEST(Quote, EscapesLikeFormattedQuotes) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", R"("")"},
      {"abc 12", R"("abc 12")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\x00\x1b\x7f", 3), R"("\x00\x1b\x7f")"},
      {"héllo 😀", "\"héllo 😀\""},
      {"\xff"
       "a\xc3",
       R"("\xffa\xc3")"},
      {"\u00a0\u200b\ue000", R"("\u00a0\u200b\ue000")"},
      {"\U0010fffd", R"("\U0010fffd")"},
  };
  for (const auto& c : cases) EXPECT_EQ(quote(c.in), c.want) << c.in;
}

TEST_F(StoreTest, ListSortsByLowerCaseNameStably) {
  std::vector<std::string> names = {"beta", "Alpha", "alpha", "Émile", "Charlie", "ALPHA"};
  std::vector<std::string> ids;
  for (const auto& n : names) ids.push_back(save(make(n)).id);
  auto list = connections();
  ASSERT_TRUE(list) << list.error().message;
  std::vector<std::string> got;
  for (const auto& c : *list) got.push_back(c.name);
  // The three spellings of "alpha" compare equal and keep the order they were saved in. "Émile"
  // comes last because the UTF-8 bytes of its first letter are above every ASCII letter.
  EXPECT_EQ(got, (std::vector<std::string>{"Alpha", "alpha", "ALPHA", "beta", "Charlie", "Émile"}));

  // The ids are in saving order, so index 3 is "Émile" although it is last in the sorted list.
  auto one = getConnection(ids[3]);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->name, "Émile");
}

TEST_F(StoreTest, EmptyAndDamagedFiles) {
  auto none = connections();
  ASSERT_TRUE(none) << "a missing file is an empty list";
  EXPECT_TRUE(none->empty());

  fs::create_directories(m_dir);
  // One sample for each way to fail: text that doesn't parse, a wrong type under the key, and a
  // top level that isn't an object.
  for (const char* bad : {"{not json", R"({"connections": 5})", "[1]"}) {
    std::ofstream(m_dir + "/connections.json", std::ios::trunc) << bad;
    auto list = connections();
    ASSERT_FALSE(list) << bad;
    EXPECT_EQ(list.error().message.rfind("read connections: ", 0), 0u) << list.error().message;
    auto saved = saveConnection(make("New"), {});
    ASSERT_FALSE(saved) << bad;
    EXPECT_EQ(saved.error().message.rfind("read connections", 0), std::string::npos)
        << "no prefix when saving";
    EXPECT_EQ(readAll(m_dir + "/connections.json"), bad) << "nothing repairs the file";
  }
}

TEST_F(StoreTest, DeleteAndSetOption) {
  Connection a = save(make("A"), {{"password", "pa"}, {"token", "ta"}});
  Connection b = save(make("B"), {{"password", "pb"}});

  ASSERT_TRUE(setOption(b.id, "region", "eu"));
  ASSERT_TRUE(setOption(b.id, "region", "us"));
  auto got = getConnection(b.id);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->options, (std::map<std::string, std::string>{{"region", "us"}}));
  // The password key stays listed although setOption rewrote the record.
  EXPECT_EQ(*got->secrets, std::vector<std::string>{"password"})
      << "secret state is the caller's business";

  ASSERT_TRUE(deleteConnection(a.id));
  EXPECT_EQ(getConnection(a.id).error().message, "no connection " + quote(a.id));
  EXPECT_FALSE(secret(a.id, "password"));
  EXPECT_FALSE(secret(a.id, "token"));
  // Both connections have a "password", so this shows that secrets are kept per connection and
  // deleting A leaves B's alone.
  EXPECT_EQ(*secret(b.id, "password"), "pb");
  EXPECT_EQ(fileJson()["connections"].size(), 1u);
}

TEST_F(StoreTest, FailedDeleteKeepsConnectionAndSecrets) {
  Connection a = save(make("A"), {{"password", "pa"}});
  std::string before = readAll(m_dir + "/connections.json");
  // In a child whose files may not grow past a few bytes the write fails.
  pid_t kid = spawn([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // Both limits are 8 bytes. The first write can store 8, the next fails with an error because
    // the signal that would kill the process is ignored, and writeJSON then drops its temporary
    // file before any rename. The child takes the limit with it when it ends.
    struct rlimit tiny {
      8, 8
    };
    if (::setrlimit(RLIMIT_FSIZE, &tiny) != 0) return false;
    if (deleteConnection(a.id)) return false;
    // The check is made in the child, since a secret deleted there would not show in the parent.
    auto s = secret(a.id, "password");
    return s && *s == "pa";
  });
  EXPECT_TRUE(waitOk(kid));
  EXPECT_EQ(readAll(m_dir + "/connections.json"), before);
}

TEST_F(StoreTest, ConcurrentProcessesLoseNoChange) {
  Connection shared = save(make("Shared"));
  constexpr int kProcs = 4, kSaves = 6;
  // The pipe is a starting gate. Each child first closes its own copy of the write end and then
  // blocks in read; once the parent closes the last copy, all reads see the end of file together.
  // A copy left open would keep them waiting forever.
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; p++) {
    kids.push_back(spawn([&, p] {
      ::close(gate[1]);
      char ch;
      (void)::read(gate[0], &ch, 1);  // every child starts when the gate closes
      for (int i = 0; i < kSaves; i++) {
        std::string tag = std::to_string(p) + "-" + std::to_string(i);
        Connection c;
        c.name = "conn " + tag;
        c.backend = "local";
        if (!saveConnection(c, {})) return false;
        // Every child also edits the same record, so lost updates would show within one record as
        // well as in the list.
        if (!setOption(shared.id, "opt" + tag, tag)) return false;
      }
      return true;
    }));
  }
  ::close(gate[0]);
  ::close(gate[1]);
  for (pid_t k : kids) EXPECT_TRUE(waitOk(k));

  auto list = connections();
  ASSERT_TRUE(list) << list.error().message;
  // Four children with six saves each make 24 records, plus the shared one: 25. The shared record
  // must hold 24 options, since each tag is distinct.
  EXPECT_EQ(list->size(), static_cast<size_t>(1 + kProcs * kSaves));
  auto s = getConnection(shared.id);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->options.size(), static_cast<size_t>(kProcs * kSaves));
}

TEST_F(StoreTest, ProcessTableSecretsStayInTheirProcess) {
  int ids[2];
  ASSERT_EQ(::pipe(ids), 0);
  pid_t kid = spawn([&] {
    auto r = saveConnection(make("Child's"), {{"password", "child-only"}});
    if (!r) return false;
    return ::write(ids[1], r->id.data(), r->id.size()) == static_cast<ssize_t>(r->id.size());
  });
  ::close(ids[1]);
  char buf[12];
  // The parent has closed its write end by now, so if the child fails before writing, this returns
  // 0 instead of blocking.
  ssize_t n = ::read(ids[0], buf, sizeof buf);
  ::close(ids[0]);
  ASSERT_TRUE(waitOk(kid));
  ASSERT_EQ(n, 12);
  std::string id(buf, 12);

  auto c = getConnection(id);
  ASSERT_TRUE(c) << c.error().message;
  EXPECT_EQ(*c->secrets, std::vector<std::string>{"password"});
  // The record travels through the file and names its key, but the value stays in the memory of
  // the child that stored it.
  EXPECT_EQ(secret(id, "password").error().message, "secret not found");
}

TEST(NewID, TwelveLowercaseHexDigits) {
  std::vector<std::string> seen;
  for (int i = 0; i < 50; i++) {
    std::string id = newID();
    ASSERT_EQ(id.size(), 12u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    seen.push_back(id);
  }
  // Sorting brings equal ids together, so a single pass over neighbours finds any repeat.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

}  // namespace
}  // namespace vfs::store
