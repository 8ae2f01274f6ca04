// Disk tools on this computer: the parsers, the Trash guard, the scripts run by the local shell,
// and the methods as a user calls them.
#include "engine/disk/disk.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "store/connections.h"
#include "testsupport/run.h"
#include "testsupport/serve.h"

namespace vfs::engine {
namespace {

namespace fs = std::filesystem;
using test::runEngine;
using test::ScopedEnv;
using test::TempDir;

// Puts names, mount points and order into one string, so a single comparison covers all three.
std::string names(const std::vector<Volume>& vols) {
  std::string s;
  for (const auto& v : vols) s += (s.empty() ? "" : "|") + v.name + "=" + v.mount;
  return s;
}

// The rows fail for different reasons: udev, tmpfs, overlay and shm by device name, /boot/efi and
// /snap by mount point, /mnt/zero by its size, and "short line" by its field count. sandbox_tools
// looks like an ordinary device and is dropped only because the mount table calls it tmpfs.
TEST(ParseDF, LinuxListsRootFirstAndSkipsPseudoAndSystemMounts) {
  const std::string out =
      "Linux\n"
      "Filesystem     1024-blocks      Used Available Capacity Mounted on\n"
      "udev               8000000         0   8000000       0% /dev\n"
      "tmpfs              1600000      1800   1598200       1% /run\n"
      "/dev/sdb1        200000000 100000000 100000000      50% /media/me/My   Disk\n"
      "/dev/sda2        100000000  40000000  55000000      43% /\n"
      "/dev/sda1           523248      6220    517028       2% /boot/efi\n"
      "/dev/loop3           65536     65536         0     100% /snap/core20/1974\n"
      "overlay          100000000  40000000  55000000      43% "
      "/var/lib/docker/overlay2/abc/merged\n"
      "/dev/sdc1               0         0         0       -  /mnt/zero\n"
      "shm                  65536         0     65536       0% /dev/shm\n"
      "sandbox_tools            4         0         4       0% /mnt/tools\n"
      "/dev/sdd1             1000        -x         y       0% /mnt/odd\n"
      "short line\n"
      "#mounts\n"
      "/dev/sda2 / ext4 rw 0 0\n"
      "/dev/sdb1 /media/me/My\\040Disk ext4 rw 0 0\n"
      "sandbox_tools /mnt/tools tmpfs ro 0 0\n";
  auto vols = parseDF(out);
  // The root moves ahead of My Disk although df listed it second; the other two keep their order.
  EXPECT_EQ(names(vols), "Root=/|My Disk=/media/me/My Disk|odd=/mnt/odd");
  ASSERT_EQ(vols.size(), 3u);
  EXPECT_EQ(vols[0].total, 100000000LL * 1024);
  EXPECT_EQ(vols[0].free, 55000000LL * 1024);
  // This is 45000000 KiB, not the 40000000 in the report's Used column.
  EXPECT_EQ(vols[0].used, vols[0].total - vols[0].free);
  EXPECT_EQ(vols[2].free, 0);  // an unreadable free field counts as 0
}

// "/" and the VM volume are neither the data volume nor under /Volumes, and devfs is dropped even
// there. In the "map auto_home" row the blank shifts the columns, so "auto_home" is read as the
// size and the row is refused.
TEST(ParseDF, DarwinListsTheDataVolumeOnceAsStartupDisk) {
  const std::string out =
      "Darwin\n"
      "Filesystem     1024-blocks      Used Available Capacity  Mounted on\n"
      "/dev/disk3s1s1   482797652  10000000 300000000     4%    /\n"
      "devfs                  200       200         0   100%    /dev\n"
      "devfs                  200       200         0   100%    /Volumes/devfs\n"
      "/dev/disk3s6     482797652   2000000 300000000     1%    /System/Volumes/VM\n"
      "/dev/disk5s1       1000000    500000    500000    50%    /Volumes/Back Up\n"
      "/dev/disk3s5     482797652 170000000 300000000    37%    /System/Volumes/Data\n"
      "map auto_home            0         0         0   100%    /System/Volumes/Data/home\n";
  EXPECT_EQ(names(parseDF(out)), "Startup Disk=/System/Volumes/Data|Back Up=/Volumes/Back Up");
}

TEST(ParseDF, FewerThanTwoLinesIsEmpty) {
  EXPECT_TRUE(parseDF("Linux\n").empty());
  EXPECT_TRUE(parseDF("").empty());
  // A sweep without results must still give an empty array, not null.
  EXPECT_EQ(toJson(Sweep{}).at("categories"), Json::array());
}

// The dropped lines are a zero size, a size that isn't a number, a path climbing out with "..", an
// entry two levels down and a macOS category on a Linux host. A path with a tab is kept. There is
// no TRASH line, so the Trash is accepted by its relative path from the table.
TEST(ParseSweep, KeepsOnlyTheHostsCategoriesAndTheItemsTheyOffer) {
  const std::string out =
      "OS\tLinux\n"
      "HOME\t/home/u\n"
      "caches\t10\t.cache/small\n"
      "caches\t2048\t.cache/x\n"
      "caches\t0\t.cache/empty\n"
      "caches\tabc\t.cache/bad\n"
      "caches\t5\t.cache/a\tb\n"
      "caches\t7\t.cache/../../etc\n"
      "caches\t7\t.cache/deep/er\n"
      "devcaches\t100\t.npm/_cacache\n"
      "derived\t50\tLibrary/Developer/Xcode/DerivedData/x\n"
      "trash\t3\t.local/share/Trash\n";
  Sweep sw = parseSweep(out);
  EXPECT_EQ(sw.os, "Linux");
  EXPECT_EQ(sw.home, "/home/u");
  Json j = toJson(sw);
  // Comparing the whole text also fixes the key order, the escaped tab and the absence of fileId.
  // The cache total is 2097152 + 10240 + 5120 = 2112512 bytes, with the items sorted by size and
  // not in input order.
  EXPECT_EQ(
      j.dump(),
      R"({"os":"Linux","home":"/home/u","categories":[)"
      R"({"id":"caches","title":"Caches","detail":"Data programs keep to run faster and rebuild when it's gone.","safety":"safe","bytes":2112512,"items":[)"
      R"({"path":"/home/u/.cache/x","bytes":2097152},{"path":"/home/u/.cache/small","bytes":10240},{"path":"/home/u/.cache/a\tb","bytes":5120}]},)"
      R"({"id":"devcaches","title":"Package manager caches","detail":"Downloaded packages for npm, pnpm, Cargo, Gradle, Composer, Bun, Go and Maven; they're fetched again when needed.","safety":"safe","bytes":102400,"items":[{"path":"/home/u/.npm/_cacache","bytes":102400}]},)"
      R"({"id":"trash","title":"Trash","detail":"Already in the Trash.","safety":"info","bytes":3072,"items":[{"path":"/home/u/.local/share/Trash","bytes":3072}]}]})");
}

TEST(ParseHome, ItemsLargestFirstSkippingOddLines) {
  // The second HOME line replaces the first. Left out are the zero size, the name with a tab (four
  // fields), the empty size and "..".
  auto items = parseHome(
      "HOME\t/old\nHOME\t/home/u\nI\tDocuments\t10\nI\t.cache\t300\nI\tempty\t0\n"
      "I\ta\tb\t4\nI\tx\t\nI\t..\t9\n");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].path, "/home/u/.cache");
  EXPECT_EQ(items[0].bytes, 300 * 1024);
  EXPECT_EQ(items[1].path, "/home/u/Documents");
}

// The rows are mostly near misses of an accepted path. A category with children takes an entry but
// neither its folder nor anything deeper, while .npm/_cacache takes only itself. Trash paths fail
// on both systems, a trailing slash on the home is tolerated, and a system without table rows gets
// nothing.
TEST(SweepAllowed, Table) {
  struct Case {
    const char *os, *home, *path;
    bool allowed;
  } cases[] = {
      {"Darwin", "/Users/me", "/Users/me/Library/Caches/com.example", true},
      {"Darwin", "/Users/me", "/Users/me/Library/Caches", false},
      {"Darwin", "/Users/me", "/Users/me/Library/Caches/a/b", false},
      {"Darwin", "/Users/me", "/Users/me/Library/Caches/../x", false},
      {"Darwin", "/Users/me", "/Users/me/Library/Caches/./x", false},
      {"Darwin", "/Users/me", "/Users/me/Library/Caches//x", false},
      {"Darwin", "/Users/me", "/Users/me/Library/Caches/x/", false},
      {"Darwin", "/Users/me", "Library/Caches/x", false},
      {"Darwin", "/Users/me", "/Users/me/.Trash", false},
      {"Darwin", "/Users/me", "/Users/me/.Trash/x", false},
      {"Darwin", "/Users/me", "/Users/me/.npm/_cacache", true},
      {"Darwin", "/Users/me", "/Users/me/.npm/_cacache/x", false},
      {"Darwin", "/Users/me", "/Users/me/Library/Developer/Xcode/Archives/2024", true},
      {"Darwin", "", "/Library/Caches/x", false},
      {"Linux", "/home/u", "/home/u/.cache/x", true},
      {"Linux", "/home/u", "/home/u/.cache", false},
      {"Linux", "/home/u", "/home/u/.local/share/Trash", false},
      {"Linux", "/home/u", "/home/u/.local/share/Trash/files/x", false},
      {"Linux", "/home/u", "/home/u/Library/Caches/x", false},
      {"Linux", "/home/u", "/home/u/.cache/../.ssh", false},
      {"Linux", "/home/u/", "/home/u/.cache/x", true},
      {"FreeBSD", "/home/u", "/home/u/.cache/x", false},
  };
  // The row's values are added to the message because a failure would otherwise not show which
  // case it was.
  for (const auto& c : cases)
    EXPECT_EQ(sweepAllowed(c.os, c.home, c.path), c.allowed)
        << c.os << " " << c.home << " " << c.path;
}

// The move script depends on this. When its last item is skipped, vfs_check returns 1 and the
// shell exits with that status, yet the SKIP line it printed still has to reach trashOnHost.
TEST(LocalRunner, OutputWinsOverAFailedExitAndSilentFailuresNameTheCause) {
  auto printed = runLocal(Context(), "echo partial; exit 3\n");
  ASSERT_TRUE(printed.ok()) << printed.error().message;
  EXPECT_EQ(*printed, "partial\n");
  auto silent = runLocal(Context(), "echo 'no such thing' >&2; exit 3\n");
  ASSERT_FALSE(silent.ok());
  EXPECT_EQ(silent.error().message, "exit status 3: no such thing");
}

// Creates missing parent folders and fills the file with real bytes instead of leaving a hole,
// since du counts the blocks in use.
void writeBytes(const std::string& path, size_t n) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream f(path, std::ios::binary);
  std::string chunk(65536, 'v');
  // The last chunk is cut to what remains: 4096 bytes take one short write, 2 MiB take 32 full
  // ones.
  for (size_t left = n; left > 0; left -= std::min(left, chunk.size()))
    f.write(chunk.data(), std::min(left, chunk.size()));
}

using test::slurp;

TEST(DiskMethods, VolumesOfThisComputerListRootFirst) {
  auto r = runEngine({"call", "disk.volumes", R"({"connection":"local"})"});
  ASSERT_EQ(r.status, 0) << r.err;
  Json vols = Json::parse(r.out);
  ASSERT_TRUE(vols.is_array());
  ASSERT_FALSE(vols.empty());
  // Holds in a container too, because parseDF accepts "/" before it looks at device names and
  // types.
  EXPECT_EQ(vols[0]["name"], "Root");
  EXPECT_EQ(vols[0]["mount"], "/");
  for (const auto& v : vols) {
    // The five keys are name, mount, total, used and free.
    EXPECT_EQ(v.size(), 5u);
    EXPECT_NE(v["mount"].get<std::string>().rfind("/proc", 0), 0u);
    EXPECT_NE(v["mount"].get<std::string>().rfind("/dev", 0), 0u);
    EXPECT_NE(v["mount"].get<std::string>().rfind("/sys", 0), 0u);
    EXPECT_EQ(v["used"].get<int64_t>(), v["total"].get<int64_t>() - v["free"].get<int64_t>());
  }
}

// The hidden folder tests the second pattern of the sweep, and Documents must stay out of the
// sweep but appear in the home usage. An empty XDG_DATA_HOME keeps the Trash lookup inside the
// temporary home.
TEST(DiskMethods, SweepOfATemporaryHomeShowsItsCacheWithItsSize) {
  TempDir home;
  writeBytes(home.path() + "/.cache/x", 2 << 20);
  writeBytes(home.path() + "/.cache/.hidden/y", 64 << 10);
  writeBytes(home.path() + "/Documents/keep", 4096);
  // The parameter is written "Connection" here and "connection" in the calls below; both spellings
  // are expected to work.
  auto r = runEngine({"call", "disk.sweep", R"({"Connection":"local"})"}, "",
                     {{"HOME", home.path()}, {"XDG_DATA_HOME", ""}});
  ASSERT_EQ(r.status, 0) << r.err;
  Json sw = Json::parse(r.out);
  EXPECT_EQ(sw["os"], "Linux");
  EXPECT_EQ(sw["home"], home.path());
  // Nothing else from the table exists in this home, so any second category would be an error.
  ASSERT_EQ(sw["categories"].size(), 1u) << sw.dump();
  const Json& caches = sw["categories"][0];
  EXPECT_EQ(caches["id"], "caches");
  ASSERT_EQ(caches["items"].size(), 2u);
  EXPECT_EQ(caches["items"][0]["path"], home.path() + "/.cache/x");
  // du reports allocated space, so the size is at least the 2 MiB written. The upper limit of
  // 2162688 bytes leaves 64 KiB for file system overhead.
  EXPECT_GE(caches["items"][0]["bytes"].get<int64_t>(), 2 << 20);
  EXPECT_LT(caches["items"][0]["bytes"].get<int64_t>(), (2 << 20) + (64 << 10));
  EXPECT_EQ(caches["items"][1]["path"], home.path() + "/.cache/.hidden");
  EXPECT_EQ(caches["bytes"].get<int64_t>(), caches["items"][0]["bytes"].get<int64_t>() +
                                                caches["items"][1]["bytes"].get<int64_t>());

  auto homeUse = runEngine({"call", "disk.home", R"({"connection":"local"})"}, "",
                           {{"HOME", home.path()}, {"XDG_DATA_HOME", ""}});
  ASSERT_EQ(homeUse.status, 0) << homeUse.err;
  Json items = Json::parse(homeUse.out);
  ASSERT_EQ(items.size(), 2u);
  // .cache holds a little over 2 MiB against 4 KiB in Documents, so it comes first.
  EXPECT_EQ(items[0]["path"], home.path() + "/.cache");
  EXPECT_EQ(items[1]["path"], home.path() + "/Documents");

  // A home with nothing to clear is a success with an empty list, not an error.
  TempDir empty;
  auto none = runEngine({"call", "disk.sweep", R"({"connection":"local"})"}, "",
                        {{"HOME", empty.path()}, {"XDG_DATA_HOME", ""}});
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(Json::parse(none.out)["categories"], Json::array());
}

TEST(DiskMethods, RefusalsNameTheirReason) {
  TempDir root;
  // Set before the connection is saved and kept for the engine calls below, which have to find
  // that connection by its id.
  ScopedEnv r("VANTRELFS_ROOT", root.path());
  ScopedEnv k("VANTRELFS_NO_KEYCHAIN", "1");
  store::Connection dav;
  dav.name = "dav";
  dav.backend = "webdav";
  dav.options = {{"url", "http://127.0.0.1:1/"}};
  auto saved = store::saveConnection(dav, {});
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  // An empty message marks the case where only the start of the error is compared.
  struct Case {
    std::string method, params, message;
  } cases[] = {
      {"disk.trash", R"({"connection":"local","paths":["/tmp/x"]})",
       "the app moves this computer's items to the Trash itself"},
      {"disk.sweep", R"({"connection":")" + saved->id + R"("})",
       "disk tools need this computer or an SFTP connection"},
      {"disk.volumes", R"({"connection":"nope"})", "no connection \"nope\""},
      {"disk.trash", R"({"connection":"local","paths":"x"})", ""},
  };
  for (const auto& c : cases) {
    auto out = runEngine({"--json", "call", c.method, c.params});
    EXPECT_EQ(out.status, 1) << c.method << " " << c.params;
    // Parsed without exceptions, so output that isn't JSON fails the next assertion and is printed
    // with it.
    Json e = Json::parse(out.err, nullptr, false);
    ASSERT_TRUE(e.is_object()) << out.err;
    std::string message = e.value("error", "");
    if (!c.message.empty())
      EXPECT_EQ(message, c.message);
    else
      EXPECT_EQ(message.rfind("bad params: ", 0), 0u) << message;
  }
}

// The freedesktop Trash script, run by the local shell on this (Linux) computer.
TEST(TrashOnHost, MovesIntoTheFreedesktopTrashWithItsInfo) {
  TempDir home;
  // The move script takes the home folder from the shell's environment, so HOME has to point at
  // the temporary folder before anything runs.
  ScopedEnv h("HOME", home.path());
  ScopedEnv x("XDG_DATA_HOME", "");
  const std::string c = home.path() + "/.cache/";
  writeBytes(c + "a", 10);
  // The name holds blanks and a percent sign. Left unescaped in the info file, "%41" would be read
  // back as "A"; it has to be written as "%2541".
  writeBytes(c + "odd name %41/inner", 10);
  ScriptRunner run = runLocal;
  ASSERT_TRUE(trashOnHost(Context(), run, {c + "a", c + "odd name %41"}).ok());
  const std::string t = home.path() + "/.local/share/Trash/";
  EXPECT_TRUE(fs::exists(t + "files/a"));
  EXPECT_TRUE(fs::exists(t + "files/odd name %41/inner"));
  EXPECT_FALSE(fs::exists(c + "a"));
  std::string info = slurp(t + "info/a.trashinfo");
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + c + "a\nDeletionDate=", 0), 0u) << info;
  // The date depends on the clock, so only its length is checked, against a sample of the same
  // form.
  EXPECT_EQ(
      info.size(),
      std::string("[Trash Info]\nPath=" + c + "a\nDeletionDate=2024-01-02T03:04:05\n").size());
  EXPECT_NE(slurp(t + "info/odd name %41.trashinfo").find("Path=" + c + "odd%20name%20%2541\n"),
            std::string::npos);

  // The same name again goes in under the Unix time.
  writeBytes(c + "a", 10);
  // files/a is still there from the first move, so vfs_info refuses the plain name and the script
  // falls back to the one with the time.
  ASSERT_TRUE(trashOnHost(Context(), run, {c + "a"}).ok());
  int named = 0;
  for (const auto& e : fs::directory_iterator(t + "files")) {
    std::string n = e.path().filename();
    if (n.rfind("a.", 0) != 0) continue;
    named++;
    // The search starts at index 2, just after "a.", and expects nothing but digits up to the end.
    EXPECT_EQ(n.find_first_not_of("0123456789", 2), std::string::npos) << n;
    EXPECT_TRUE(fs::exists(t + "info/" + n + ".trashinfo"));
  }
  EXPECT_EQ(named, 1);

  // A refused path stops the call before anything moves; a missing one is reported, leaving no
  // info.
  writeBytes(c + "b", 10);
  // The permitted path stands first in the list; it must stay in place because the second one is
  // refused before any script that moves is sent.
  auto refused = trashOnHost(Context(), run, {c + "b", home.path() + "/.local/share/Trash"});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message,
            home.path() + "/.local/share/Trash isn't something the sweep offers to clear");
  EXPECT_TRUE(fs::exists(c + "b"));
  // A missing file passes the checks, since its path is one the sweep offers, and fails only at
  // mv. The item beside it is moved even though the call as a whole returns an error.
  auto missing = trashOnHost(Context(), run, {c + "b", c + "gone"});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "couldn't move to the Trash: " + c + "gone");
  EXPECT_TRUE(fs::exists(t + "files/b"));
  EXPECT_FALSE(fs::exists(t + "info/gone.trashinfo"));
}

// Uses lstat, so a link gives its own inode, in the same "<device>:<inode>" form the script
// prints. A path that can't be read gives an empty string.
std::string fileIdOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "";
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// A home whose category folders are links: the sweep measures none of what they point at, and
// still measures the real folders beside them, naming each item's device and inode.
TEST(SweepLinks, NeverDescendsThroughALinkAndMeasuresALinkAsALink) {
  // The files behind the links hold 1 MiB each, so a category that reaches that size must have
  // followed one. The _cacache folder gives the linked .npm something to find.
  TempDir outside;
  writeBytes(outside.path() + "/big", 1 << 20);
  writeBytes(outside.path() + "/_cacache/big", 1 << 20);
  struct Case {
    const char* name;
    const char* link;     // relative to the home
    std::string target;   // "~" stands for the home folder
    const char* realDir;  // made real first (the link goes inside it), or ""
  } cases[] = {
      {"cache to Documents", ".cache", "~/Documents", ""},
      {"cache to the root", ".cache", "/", ""},
      {"cache outside the home", ".cache", outside.path(), ""},
      {"npm outside the home", ".npm", outside.path(), ""},
      {"package cache itself a link", ".cargo/registry/cache", outside.path(), ".cargo/registry"},
      {"cache entry a link", ".cache/item", "~/Documents", ".cache"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    ScopedEnv h("HOME", home.path());
    ScopedEnv x("XDG_DATA_HOME", "");
    writeBytes(home.path() + "/Documents/big", 1 << 20);
    writeBytes(home.path() + "/.gradle/caches/real", 256 << 10);
    // The link needs an existing parent folder. Cases with an empty realDir put the link directly
    // into the home.
    if (*c.realDir) fs::create_directories(home.path() + "/" + c.realDir);
    std::string target = c.target == "~/Documents" ? home.path() + "/Documents" : c.target;
    fs::create_symlink(target, home.path() + "/" + c.link);
    auto sw = runSweep(Context(), ScriptRunner(runLocal));
    ASSERT_TRUE(sw.ok()) << sw.error().message;
    // Guards against passing by measuring nothing: the real .gradle/caches folder has to show up
    // in each case.
    bool control = false;
    for (const auto& r : sw->categories) {
      // The real folder holds 256 KiB and a link itself takes next to nothing, so correct totals
      // stay well below 1 MiB.
      EXPECT_LT(r.bytes, 1 << 20) << r.category->id << " " << toJson(*sw).dump();
      for (const auto& i : r.items) {
        EXPECT_EQ(i.path.rfind(home.path() + "/", 0), 0u) << i.path;
        // For the case where the cache entry is a link, this compares the identity of the link,
        // not that of Documents.
        EXPECT_EQ(i.fileId, fileIdOf(i.path)) << i.path;
        control = control || i.path == home.path() + "/.gradle/caches";
      }
    }
    EXPECT_TRUE(control) << toJson(*sw).dump();
  }
}

// The home Trash is measured where the freedesktop rule puts it.
TEST(SweepTrash, MeasuresTheTrashOfXdgDataHome) {
  // Both places hold a Trash with a different amount in it, so the path and the size together show
  // which one was measured.
  TempDir home, data;
  ScopedEnv h("HOME", home.path());
  writeBytes(home.path() + "/.local/share/Trash/files/old", 64 << 10);
  writeBytes(data.path() + "/Trash/files/new", 128 << 10);
  // The second round sets the variable to an empty string, which the script has to treat like an
  // unset one.
  for (bool set : {true, false}) {
    ScopedEnv x("XDG_DATA_HOME", set ? data.path() : "");
    auto sw = runSweep(Context(), ScriptRunner(runLocal));
    ASSERT_TRUE(sw.ok()) << sw.error().message;
    ASSERT_EQ(sw->categories.size(), 1u) << toJson(*sw).dump();
    ASSERT_EQ(sw->categories[0].items.size(), 1u);
    const auto& item = sw->categories[0].items[0];
    EXPECT_EQ(item.path, (set ? data.path() : home.path() + "/.local/share") + "/Trash");
    EXPECT_GE(item.bytes, set ? 128 << 10 : 64 << 10);
  }
}

// Between the scan and the move the cache folder becomes a link to Documents, or the item is
// replaced: the move skips it with its reason, and what the link points at stays.
TEST(TrashOnHost, SkipsWhatIsNoLongerTheFileTheScanSaw) {
  // Documents holds a file called x as well. Once .cache is a link to Documents, the old path
  // leads to that file, and a move that followed the link would take it.
  TempDir home;
  ScopedEnv h("HOME", home.path());
  ScopedEnv x("XDG_DATA_HOME", "");
  const std::string c = home.path() + "/.cache/", docs = home.path() + "/Documents/";
  writeBytes(c + "x", 4096);
  writeBytes(c + "y", 4096);
  writeBytes(docs + "x", 4096);
  auto sw = runSweep(Context(), ScriptRunner(runLocal));
  ASSERT_TRUE(sw.ok()) << sw.error().message;
  // The identities are recorded before anything is changed, as a caller would keep them from the
  // sweep.
  std::map<std::string, std::string> ids;
  for (const auto& r : sw->categories)
    for (const auto& i : r.items) ids[i.path] = i.fileId;
  ASSERT_FALSE(ids[c + "x"].empty()) << toJson(*sw).dump();

  // Renaming the folder leaves the inodes of its files alone, so y still matches its recorded
  // identity after the folder is put back.
  fs::rename(home.path() + "/.cache", home.path() + "/.cache-old");
  fs::create_symlink(home.path() + "/Documents", home.path() + "/.cache");
  auto linked = trashOnHost(Context(), runLocal, {c + "x"}, {ids[c + "x"]});
  ASSERT_FALSE(linked.ok());
  EXPECT_EQ(linked.error().message, "skipped " + c + "x: a folder on its way is a link");
  EXPECT_TRUE(fs::exists(docs + "x"));

  // The same check without an identity: the link on the way is enough.
  auto unnamed = trashOnHost(Context(), runLocal, {c + "x"});
  ASSERT_FALSE(unnamed.ok());
  EXPECT_TRUE(fs::exists(docs + "x"));

  // Removes the link only; Documents and its contents stay.
  fs::remove(home.path() + "/.cache");
  fs::rename(home.path() + "/.cache-old", home.path() + "/.cache");
  fs::rename(c + "x", c + "x-old");  // kept, so its inode isn't reused
  writeBytes(c + "x", 4096);
  // One call covers both outcomes: x is a new file under the old name and is skipped, y is
  // unchanged and is moved.
  auto changed = trashOnHost(Context(), runLocal, {c + "x", c + "y"}, {ids[c + "x"], ids[c + "y"]});
  ASSERT_FALSE(changed.ok());
  EXPECT_EQ(changed.error().message, "skipped " + c + "x: it changed since the scan");
  EXPECT_TRUE(fs::exists(c + "x"));
  EXPECT_FALSE(fs::exists(c + "y"));
  EXPECT_TRUE(fs::exists(home.path() + "/.local/share/Trash/files/y"));
}

// Sizes a host sends are read checked: what doesn't fit a signed 64-bit count is refused, never
// wrapped into a negative size.
TEST(ParseSizes, RefuseWhatDoesNotFit) {
  const std::string huge = "9007199254740993";  // KiB: times 1024 is past 2^63
  // For a the multiplication overflows, for b already the digits. c is 6144000000000000000 bytes
  // and fits; d would bring the total to 12288000000000000000, past the limit of
  // 9223372036854775807; e adds 4096 and fits again.
  Sweep sw = parseSweep("OS\tLinux\nHOME\t/h\ncaches\t" + huge +
                        "\t.cache/a\ncaches\t99999999999999999999999\t.cache/b\n"
                        "caches\t6000000000000000\t.cache/c\ncaches\t6000000000000000\t.cache/d\n"
                        "caches\t4\t.cache/e\n");
  ASSERT_EQ(sw.categories.size(), 1u);
  for (const auto& i : sw.categories[0].items) EXPECT_GT(i.bytes, 0) << i.path;
  EXPECT_GT(sw.categories[0].bytes, 0);
  EXPECT_EQ(sw.categories[0].items.size(), 2u);  // c, and e; d would overflow the total
  // An unreadable total drops /a altogether, while an unreadable free count keeps /b with 0 free.
  auto vols = parseDF(
      "Linux\nFilesystem 1024-blocks Used Available Capacity Mounted on\n"
      "/dev/a " +
      huge + " 0 " + huge +
      " 0% /a\n"
      "/dev/b 100 0 " +
      huge + " 0% /b\n");
  ASSERT_EQ(vols.size(), 1u);
  EXPECT_EQ(vols[0].mount, "/b");
  EXPECT_EQ(vols[0].free, 0);
  auto home = parseHome("HOME\t/h\nI\ta\t" + huge + "\nI\tb\t3\n");
  ASSERT_EQ(home.size(), 1u);
  EXPECT_EQ(home[0].bytes, 3 * 1024);
}

// A `du` that never finishes, found by its path on the command line.
std::string fakeDu(const TempDir& dir) {
  // Together with the permissions set on the script below, this gives mode 0755: everyone may read
  // and execute, only the owner may write.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  std::string bin = dir.path() + "/bin";
  fs::create_directories(bin);
  // The temporary stream is closed at the end of this statement, so the script is complete before
  // it is made executable and run.
  std::ofstream(bin + "/du") << "#!/bin/sh\nwhile :; do sleep 1; done\n";
  fs::permissions(bin + "/du", fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
  return bin;
}

// Checks the condition first and the clock second, so it is tried at least once even with a limit
// of zero, and then about every 20 milliseconds. The steady clock isn't affected when the system
// time is set.
bool waitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(DiskMethods, CancellingASweepInAServeSessionLeavesNoDuRunning) {
  TempDir home, tools;
  writeBytes(home.path() + "/.cache/x", 4096);
  std::string bin = fakeDu(tools);
  // The folder with the fake du comes first on the PATH, so the sweep finds it before the real
  // one; the rest of the PATH still supplies the other tools the script needs.
  test::ServeSession serve({{"HOME", home.path()}, {"PATH", bin + ":" + std::getenv("PATH")}});
  ASSERT_TRUE(serve.started());
  serve.send(1, "disk.sweep", {{"connection", "local"}});
  // Matches on the full temporary path, so a du started by something else on this computer isn't
  // counted.
  auto running = [&] { return !test::processesMatching(bin + "/du").empty(); };
  // Cancelling before du has started would prove nothing about ending it.
  ASSERT_TRUE(waitFor(running, std::chrono::seconds(20)));
  serve.send(2, "request.cancel", {{"ID", 1}});
  // The cancelled request itself must be answered, and with an error; the fake du never ends, so a
  // normal result can't arrive.
  auto reply = serve.reply(1, std::chrono::seconds(10));
  ASSERT_TRUE(reply.has_value());
  EXPECT_TRUE(reply->contains("error")) << reply->dump();
  // The du processes run below xargs and nice, not directly below the engine, so ending the shell
  // alone isn't enough for them to disappear.
  EXPECT_TRUE(waitFor([&] { return !running(); }, std::chrono::seconds(2)));
}

}  // namespace
}  // namespace vfs::engine
