// The engine's own reading of this computer's folders against the library's: both readers list
// one fixture folder of edge cases (encoded and invalid names, links and special files, hidden
// files, times and sizes, every extension the MIME tables know) and must give identical records.
// The one difference allowed is the fix: a folder whose name isn't valid UTF-8 lists natively,
// where the library can't be given its name.
#include "engine/browse/listlocal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/browse/browse.h"
#include "testsupport/libraryroot.h"

namespace vfs::engine {
namespace {

namespace fs = std::filesystem;

class LocalReader : public test::LibraryRootTest {
 protected:
  void touch(const std::string& rel, const std::string& body = "") {
    std::ofstream(m_dir + "/" + rel, std::ios::binary) << body;
  }
  void setTime(const std::string& rel, time_t sec, long nsec) {
    struct timespec ts[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (m_dir + "/" + rel).c_str(), ts, AT_SYMLINK_NOFOLLOW), 0)
        << rel;
  }
  // Both readers of one folder, as records.
  std::pair<Json, Json> both(const std::string& path) {
    auto native = list(Context::background(), "local", path);
    auto library = listByLibrary(Context::background(), "local", path);
    return {native ? toJson(*native) : Json{{"error", native.error().message}},
            library ? toJson(*library) : Json{{"error", library.error().message}}};
  }
  static void expectSame(const Json& native, const Json& library) {
    ASSERT_TRUE(native.contains("entries")) << native.dump();
    ASSERT_TRUE(library.contains("entries")) << library.dump();
    const Json& n = native["entries"];
    const Json& l = library["entries"];
    EXPECT_EQ(n.size(), l.size());
    for (size_t i = 0; i < std::min(n.size(), l.size()); i++)
      EXPECT_EQ(n[i], l[i]) << "entry " << i;
    EXPECT_EQ(native, library);
  }

  test::TempDir m_tree;
  std::string m_dir = m_tree.path() + "/fixture";
};

TEST_F(LocalReader, GivesTheLibrarysRecordsForEdgeCases) {
  fs::create_directories(m_dir + "/folder/inner");
  fs::create_directories(m_dir + "/sub\tdir");
  fs::create_directories(m_dir + "/.hidden-folder");
  touch("sub\tdir/in.txt", "in");
  touch("plain.txt", "hello");
  touch(".hidden");
  touch(".DS_Store", "x");
  for (const char* name : {"a\xEF\xBC\x8F"
                           "b",
                           "\xEF\xBC\x8E",
                           "\xEF\xBC\x8E\xEF\xBC\x8E",
                           "\xEF\xBC\x8Ehidden",
                           "x\xE2\x80\x9By",
                           "\xE2\x80\x9B\xEF\xBC\x8F",
                           "q\xE2\x80\x9B\xEF\xBC\x8Fx",
                           "tab\tx",
                           "ctl\x01\x7f",
                           "\xE2\x90\x89sym",
                           "\xE2\x80\x9B",
                           "end\xE2\x80\x9B",
                           "q\\z",
                           "a*b",
                           "bad\xFF",
                           "cut\xE2\x82",
                           "lit\xEF\xBF\xBD",
                           "caf\xC3\xA9.TXT",
                           "no-extension",
                           "trailing.",
                           "sp ace .md"})
    touch(name);
  // Sizes and times: empty, large (sparse), 1970 and before, whole seconds, trailing zeros.
  touch("big.bin");
  fs::resize_file(m_dir + "/big.bin", 5'000'000'000);
  touch("epoch.txt");
  setTime("epoch.txt", 0, 0);
  touch("before.txt");
  setTime("before.txt", -86400, 5);
  touch("late1970.txt");
  setTime("late1970.txt", 31535999, 999999999);
  touch("whole.txt");
  setTime("whole.txt", 1700000000, 0);
  touch("tenths.txt");
  setTime("tenths.txt", 1700000000, 120000000);
  setTime("folder", 1600000000, 1);
  // Links and special files are left out, as the library leaves them by default.
  fs::create_symlink("plain.txt", m_dir + "/link-to-file");
  fs::create_symlink("folder", m_dir + "/link-to-folder");
  fs::create_symlink("nowhere", m_dir + "/dangling");
  ASSERT_EQ(::mkfifo((m_dir + "/pipe").c_str(), 0644), 0);

  auto [native, library] = both(m_dir);
  expectSame(native, library);
  EXPECT_EQ(native["path"], m_dir);
  EXPECT_EQ(native["features"], library["features"]);

  // A folder by its listed (encoded) name.
  auto [nSub, lSub] = both(m_dir +
                           "/sub\xE2\x90\x89"
                           "dir");
  expectSame(nSub, lSub);
  ASSERT_EQ(nSub["entries"].size(), 1u);
}

TEST_F(LocalReader, GivesTheLibrarysTypeForEveryKnownExtension) {
  fs::create_directories(m_dir);
  std::set<std::string> exts = {".avif", ".css",  ".gif",  ".htm", ".html", ".jpeg", ".jpg",
                                ".js",   ".json", ".mjs",  ".pdf", ".png",  ".svg",  ".wasm",
                                ".webp", ".xml",  ".flac", ".mp3", ".m4a",  ".ogg",  ".opus",
                                ".wav",  ".tif",  ".tiff", ".dv",  ".mpg",  ".ts",   ".mp4",
                                ".mov",  ".ogv",  ".webm", ".avi", ".mkv",  ".srt",  ".unknownext"};
  std::ifstream globs("/usr/share/mime/globs2");
  for (std::string line; std::getline(globs, line);) {
    auto a = line.find(":*.");
    if (line.empty() || line[0] == '#' || a == std::string::npos) continue;
    std::string ext = line.substr(a + 2, line.find(':', a + 1) - a - 2);
    if (ext.find_first_of("?*[]/") == std::string::npos) exts.insert(ext);
  }
  int n = 0;
  for (const auto& ext : exts) {
    touch("f" + std::to_string(n++) + ext);
    std::string upper = ext;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    touch("u" + std::to_string(n++) + upper);
  }
  auto [native, library] = both(m_dir);
  expectSame(native, library);
  EXPECT_GT(native["entries"].size(), 70u);
}

TEST_F(LocalReader, FailsAsTheLibraryAndListsWhatItCantName) {
  fs::create_directories(m_dir + "/odd\xFE");
  touch("odd\xFE/inside.txt", "x");
  touch("file.txt", "x");
  // The same failure from both: a missing folder, a file asked as a folder.
  for (const std::string& path : {m_dir + "/missing", m_dir + "/file.txt"}) {
    auto [native, library] = both(path);
    ASSERT_TRUE(native.contains("error")) << path;
    EXPECT_EQ(native, library) << path;
  }
  // The fix: a folder whose name isn't valid UTF-8 lists by the name the listing gave it.
  auto [native, library] = both(m_dir + "/odd\xEF\xBF\xBD");
  ASSERT_TRUE(native.contains("entries")) << native.dump();
  ASSERT_EQ(native["entries"].size(), 1u);
  EXPECT_EQ(native["entries"][0]["path"], m_dir + "/odd\xEF\xBF\xBD/inside.txt");
  EXPECT_TRUE(library.contains("error"));
}

TEST_F(LocalReader, ACancelledReadEndsAtOnce) {
  Context ctx = Context::background().child();
  ctx.cancel();
  auto r = readLocalFolder(ctx, m_tree.path().substr(1));
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().cancelled);
}

}  // namespace
}  // namespace vfs::engine
