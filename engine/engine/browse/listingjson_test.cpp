// The listing record written as text: the same bytes as its document's dump, in-process and
// through a real `vantrelfs serve` listing a folder of this computer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/browse/browse.h"
#include "engine/browse/listingjson.h"
#include "testsupport/run.h"

namespace vfs::engine {
namespace {

// Covers the cases where a hand-written text could differ from the document's dump: quotes,
// backslashes, control bytes, text beyond ASCII, a bucket flag, and empty times and types that
// drop their member. The size 9007199254740993 is 2^53 + 1, which a double can't hold, so a detour
// through floating point would show. The last name holds a stray 0xff and ends in a 0xc3 that
// starts a sequence it never completes.
Listing oddListing() {
  Listing l;
  l.connection = "rclone:n\"as";
  l.path = "d\xc3\xa9j\xc3\xa0/\\x";
  l.features.publicLink = true;
  l.features.s3 = true;
  l.entries = {
      {"bucket", "bucket", true, true, -1, "", ""},
      {"sub", "d/sub", true, false, -1, "2024-03-07T14:05:00Z", ""},
      {"a \"quoted\" \\ name", "d/a \"quoted\" \\ name", false, false, 0, "2024-03-07T14:05:00.5Z",
       "text/plain"},
      {"tab\there\nnew\x01line\x7f", "d/tab\there\nnew\x01line\x7f", false, false, 12, "",
       "application/octet-stream"},
      {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80", "d/caf\xc3\xa9", false, false,
       9007199254740993LL, "1999-12-31T23:59:59.123456789Z", "image/jpeg"},
      {std::string("bad \xff utf-8 \xc3", 13), "d/bad", false, false, 1, "", "x/y"},
  };
  return l;
}

TEST(ListingText, WritesTheBytesOfTheListingsDocument) {
  Listing empty;
  empty.connection = "local";
  empty.path = "/";
  // The listing without entries checks that an empty array is written the same way too.
  for (const Listing& l : {oddListing(), empty}) {
    std::string compact;
    JsonWriter c(compact);
    // No drain is passed, so the whole record stays in the string.
    writeJson(c, l);
    EXPECT_EQ(compact, dumpCompact(toJson(l)));

    // Drained as it goes, the way a terminal prints it.
    std::string buf, printed;
    JsonWriter i(buf, 2);
    // The callback has to clear the text: the writer goes on appending to the same string, and
    // what was left there would be printed again by the next drain. Both listings are far below 64
    // KiB, so here the drain runs once, after the record is closed.
    writeJson(i, l, [&](std::string& text) {
      printed += text;
      text.clear();
    });
    EXPECT_EQ(printed, dumpIndented(toJson(l)));
  }
}

// Sends one "list" request to a real engine process, checks the raw reply line, then its members,
// values and order, and last compares it with what `ls` prints for the same folder.
TEST(ListingText, ServeAnswersTheListingsDocumentLine) {
  namespace fs = std::filesystem;
  test::TempDir root, dir;
  // Names that need escapes in JSON, and others beyond ASCII (the library shows control
  // characters in names as their Unicode pictures, so they never reach the engine).
  const std::vector<std::string> names = {"plain.txt",
                                          "quote\".txt",
                                          "back\\slash.txt",
                                          "<&>.html",
                                          "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.txt",
                                          "emoji \xf0\x9f\x98\x80"};
  // Each file holds five bytes, the size expected of it below.
  for (const auto& n : names) std::ofstream(dir.path() + "/" + n) << "12345";
  fs::create_directory(dir.path() + "/Folder");
  std::map<std::string, std::string> env = {{"VANTRELFS_ROOT", root.path()},
                                            {"VANTRELFS_CACHE", root.path() + "/cache"},
                                            {"VANTRELFS_NO_KEYCHAIN", "1"}};
  std::string request = dumpCompact(Json{
      {"id", 7}, {"method", "list"}, {"params", {{"connection", "local"}, {"path", dir.path()}}}});
  auto r = test::runEngine({"serve"}, request + "\n", env);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_FALSE(r.out.empty());
  // One request gives exactly one line: the output ends in a newline, and no other is found once
  // that one is cut off.
  ASSERT_EQ(r.out.back(), '\n');
  std::string line = r.out.substr(0, r.out.size() - 1);
  ASSERT_EQ(line.find('\n'), std::string::npos);

  // Byte for byte the line the reply's document gives.
  Json reply = Json::parse(line);
  // Parsing and dumping again gives the same bytes only if the line has no spare spaces, escapes
  // text as the dump does and keeps its members in order.
  EXPECT_EQ(line, dumpCompact(reply));
  ASSERT_TRUE(reply.contains("result")) << line;
  const Json& result = reply["result"];
  std::vector<std::string> keys;
  for (auto it = reply.begin(); it != reply.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "result"}));
  keys.clear();
  for (auto it = result.begin(); it != result.end(); ++it) keys.push_back(it.key());
  // This order isn't alphabetical, so the check also relies on Json keeping members in the order
  // they were read.
  EXPECT_EQ(keys, (std::vector<std::string>{"connection", "path", "entries", "features"}));

  std::vector<std::string> got;
  for (const auto& e : result["entries"]) {
    got.push_back(e["name"].get<std::string>());
    std::vector<std::string> members;
    for (auto it = e.begin(); it != e.end(); ++it) members.push_back(it.key());
    if (e["isDir"].get<bool>()) {
      // A folder has no mimeType, yet its size member is still there, because size is written
      // unconditionally.
      EXPECT_EQ(members, (std::vector<std::string>{"name", "path", "isDir", "size", "modTime"}));
    } else {
      EXPECT_EQ(members,
                (std::vector<std::string>{"name", "path", "isDir", "size", "modTime", "mimeType"}));
      EXPECT_EQ(e["size"].get<int64_t>(), 5);
      EXPECT_EQ(e["path"].get<std::string>(), dir.path() + "/" + e["name"].get<std::string>());
    }
  }
  // The folder comes first although "<" sorts before "f"; the files then follow by the bytes of
  // their lower-cased names.
  std::vector<std::string> want = {"Folder",
                                   "<&>.html",
                                   "back\\slash.txt",
                                   "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.txt",
                                   "emoji \xf0\x9f\x98\x80",
                                   "plain.txt",
                                   "quote\".txt"};
  EXPECT_EQ(got, want);

  // The terminal's listing record is the same document, indented.
  auto ls = test::runEngine({"--json", "ls", dir.path()}, "", env);
  ASSERT_EQ(ls.status, 0) << ls.err;
  Json printed = Json::parse(ls.out);
  // The command ends its record with one newline that the dump doesn't have.
  EXPECT_EQ(ls.out, dumpIndented(printed) + "\n");
  // Dumping both compactly removes the indentation, so only members, values and their order are
  // compared.
  EXPECT_EQ(dumpCompact(printed), dumpCompact(result));
}

// Times come from the library in the zone of its process; the listing always shows UTC, with a
// fraction only where there is one, and nothing for times in 1970 or earlier.
TEST(ListingText, TimesReadTheSameInEveryZone) {
  test::TempDir root, dir;
  // The first two times are one second apart and straddle the end of 29 February 2024. A fraction
  // loses its trailing zeros, so 120000000 ns reads ".12", while 1 ns keeps all nine digits. The
  // last is 180 days after the epoch, 30 June 1970, and so has no modTime.
  struct Case {
    const char* name;
    timespec mtime;
    const char* want;  // nullptr: no modTime
  } cases[] = {
      {"leap-day", {1709251199, 500000000}, "2024-02-29T23:59:59.5Z"},
      {"whole", {1709251200, 0}, "2024-03-01T00:00:00Z"},
      {"nanos", {1000000000, 1}, "2001-09-09T01:46:40.000000001Z"},
      {"tens", {1000000000, 120000000}, "2001-09-09T01:46:40.12Z"},
      {"year-end", {1704067199, 999999999}, "2023-12-31T23:59:59.999999999Z"},
      {"in-1970", {15552000, 0}, nullptr},
  };
  for (const auto& c : cases) {
    std::string path = dir.path() + "/" + c.name;
    std::ofstream(path) << "x";
    // Access and modification time are both set, once the file is written and closed, since
    // writing would move the modification time again.
    timespec times[2] = {c.mtime, c.mtime};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  // The two zones besides UTC lie on either side of it and are off by a half hour, so a shift in
  // either direction, or one rounded to whole hours, would change the text.
  for (const char* zone : {"UTC", "Asia/Kolkata", "America/St_Johns"}) {
    // TZ goes into the engine's environment; the test's own zone stays as it is.
    auto r = test::runEngine(
        {"--json", "ls", dir.path()}, "",
        {{"VANTRELFS_ROOT", root.path()}, {"VANTRELFS_NO_KEYCHAIN", "1"}, {"TZ", zone}});
    ASSERT_EQ(r.status, 0) << r.err;
    Json listing = Json::parse(r.out);
    // Without this count, a file missing from the listing would pass unnoticed, as the loops below
    // check only the entries that came back.
    ASSERT_EQ(listing["entries"].size(), std::size(cases)) << zone;
    for (const auto& e : listing["entries"]) {
      for (const auto& c : cases) {
        // Entries are matched by name because the listing is sorted by name, not in the order of
        // the cases.
        if (e["name"] != c.name) continue;
        if (c.want) {
          // The default turns a missing modTime into a failed comparison that names the zone and
          // the case.
          EXPECT_EQ(e.value("modTime", ""), c.want) << zone << " " << c.name;
        } else {
          EXPECT_FALSE(e.contains("modTime")) << zone << " " << c.name;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vfs::engine
