/*
 * Fetches a remote file into a local cache and answers the path of the copy; a file of this
 * computer is answered by its own path and never cached. Each version of a file has an entry
 * folder named by a hash, so a changed size or time leads to a new entry instead of a stale copy.
 * A fetch looks up the file's details, reuses a copy of the right size, or else writes a partial
 * file, renames it when whole and trims the cache. The entry folder's modification time serves as
 * its time of last use: fetches set it, and pruning and trimming go by it.
 */
#include "engine/browse/previews.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <openssl/sha.h>
#include <unistd.h>
#include <vector>

#include "base/strings.h"
#include "base/timefmt.h"

#include "engine/browse/browse.h"
#include "engine/connections/resolve.h"
#include "library/rclone.h"
#include "library/served.h"
#include "paths/paths.h"

namespace vfs::engine {

namespace fs = std::filesystem;

std::string cacheRoot() { return paths::join(paths::cacheRoot(), "previews"); }

std::string previewEntryName(const std::string& connection, const std::string& cleanPath,
                             int64_t size, int64_t modTimeNanos) {
  std::string text = connection;
  // The separators keep neighbouring parts from running together: without them, size 1 with time
  // 10 and size 11 with time 0 would both end in "110".
  text.push_back('\0');
  text += cleanPath;
  text.push_back('\0');
  text += std::to_string(size);
  text.push_back('\0');
  text += std::to_string(modTimeNanos);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  static const char* hex = "0123456789abcdef";
  std::string out;
  // Takes the first 12 of the digest's 32 bytes, high half first: 0x3F becomes "3f".
  for (int i = 0; i < 12; i++) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

void prunePreviews() {
  std::error_code ec;
  fs::directory_iterator it(cacheRoot(), ec);
  // A cache folder that doesn't exist yet ends here: there is nothing to prune.
  if (ec) return;
  auto limit = fs::file_time_type::clock::now() - std::chrono::seconds(7 * 24 * 3600);
  for (const auto& entry : it) {
    std::error_code e2;
    // The folder's time, not that of the file in it: a cache hit refreshes only the folder.
    auto mtime = fs::last_write_time(entry.path(), e2);
    if (e2) continue;
    if (mtime < limit) fs::remove_all(entry.path(), e2);
  }
}

namespace {

// Copies fs/remote into the file `to` (created here), at most `most` bytes (a server that declares
// 100 bytes and then streams without end costs at most `most` bytes of disk). Answers the bytes
// written; `over` is set when the source had more.
Result<int64_t> copyCapped(const Context& ctx, const std::string& fsName, const std::string& remote,
                           const std::string& to, int64_t most, bool& over) {
  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return err(to + ": " + std::strerror(errno));
  library::ServedRead read;
  read.fs = fsName;
  read.remote = remote;
  read.fd = fd;
  read.most = most;
  // Only 200 is accepted; a 206 or a 404 answers -1.
  read.onStatus = [](long status) { return status == 200 ? 0 : -1; };
  auto done = library::readServed(ctx, read, "reading the file");
  // Closed before any result is looked at, so every return below leaves no descriptor open. A
  // close can report a late write error, and errno is saved at once because later calls may change
  // it.
  const bool closed = ::close(fd) == 0;
  const int closeErrno = errno;
  if (!done) return done.error();
  over = done->over;
  // Reaching the cap is answered as a success with `over` set, so the caller must check `over`
  // before it takes the count for the file's size.
  if (done->over) return done->written;
  if (done->writeErrno) return err(to + ": " + std::strerror(done->writeErrno));
  if (!closed) return err(to + ": " + std::strerror(closeErrno));
  return done->written;
}

// Adds up the regular files below dir. A path that can't be opened as a folder counts as 0, and an
// error on the way ends the walk with the sum so far.
int64_t treeBytes(const fs::path& dir) {
  int64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (it->is_regular_file(e2)) total += static_cast<int64_t>(it->file_size(e2));
  }
  return total;
}

}  // namespace

void trimPreviews(int64_t capBytes, const std::string& keep) {
  struct Held {
    fs::path path;
    fs::file_time_type used;
    int64_t bytes;
  };
  std::vector<Held> entries;
  int64_t total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(cacheRoot(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    const auto used = fs::last_write_time(it->path(), e2);
    // An entry whose time can't be read is neither counted nor removed.
    if (e2) continue;
    const int64_t bytes = treeBytes(it->path());
    total += bytes;
    entries.push_back({it->path(), used, bytes});
  }
  if (total <= capBytes) return;
  std::sort(entries.begin(), entries.end(),
            [](const Held& a, const Held& b) { return a.used < b.used; });
  for (const Held& entry : entries) {
    if (total <= capBytes) break;
    // The kept entry still counts in the total, so it pushes others out, and the cache stays over
    // the cap when that entry alone exceeds it.
    if (entry.path.filename() == keep) continue;
    std::error_code e2;
    fs::remove_all(entry.path, e2);
    // Only a complete removal lowers the total; after a failure the loop goes on to the next
    // oldest entry.
    if (!e2) total -= entry.bytes;
  }
}

Result<std::string> fetch(const Context& ctx, const std::string& connection,
                          const std::string& path, int64_t maxBytes) {
  std::string p = clean(path);
  // Nothing is copied and maxBytes doesn't apply here, nor is the file's existence checked.
  if (connection == "local") return "/" + p;
  auto loc = locate(ctx, connection, p);
  if (!loc) return loc.error();
  auto& rclone = library::Rclone::shared();
  auto st = rclone.call(ctx, "operations/stat", {{"fs", loc->remote.fs}, {"remote", loc->path}});
  if (!st) return st.error();
  const Json& item = (*st)["item"];
  if (item.is_null()) return err("object not found");
  if (item.value("IsDir", false)) return err("is a directory not a file");

  int64_t limit = maxBytes > 0 ? maxBytes : kDefaultPreviewLimit;
  // -1 stands for an undeclared size. It passes the limit check below, and the limit is then
  // enforced while copying.
  int64_t size = item.value("Size", int64_t{-1});
  std::string name = p.substr(p.rfind('/') == std::string::npos ? 0 : p.rfind('/') + 1);
  if (size > limit) return err(name + " is too large to preview");

  // Stays 0 when the time can't be parsed; versions of the file are then told apart by size alone.
  int64_t mtimeNs = 0;
  if (auto t = parseRFC3339(item.value("ModTime", std::string())))
    mtimeNs = std::chrono::duration_cast<std::chrono::nanoseconds>(t->time_since_epoch()).count();
  std::string entry = paths::join(cacheRoot(), previewEntryName(connection, p, size, mtimeNs));
  std::string file = paths::join(entry, name);

  std::error_code ec;
  // An undeclared size of -1 never equals a real file size, so such a file is copied anew on every
  // fetch.
  if (fs::exists(file, ec) && static_cast<int64_t>(fs::file_size(file, ec)) == size && !ec) {
    fs::last_write_time(entry, fs::file_time_type::clock::now(), ec);  // marks the entry as used
    return file;
  }
  VFS_TRY(paths::mkdirAll(entry, 0700));
  fs::last_write_time(entry, fs::file_time_type::clock::now(), ec);
  // Written under a name of its own and renamed when whole: two fetches of one file never
  // write into each other, and a stopped copy never passes for the file.
  static std::atomic<uint64_t> serial{0};
  // The process id separates engines sharing the cache, the serial separates fetches within one
  // process.
  const std::string partial =
      paths::join(entry, ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
  // The listing's size bounds the copy (the limit when the storage declares none).
  const int64_t most = size >= 0 ? size : limit;
  bool over = false;
  auto copied = copyCapped(ctx, loc->remote.fs, loc->path, partial, most, over);
  Status failed = Status::success();
  if (!copied)
    failed = copied.error();
  else if (over && size >= 0)
    failed = err(name + " is larger than its listing says; the copy was stopped");
  else if (over)
    failed = err(name + " is too large to preview");
  else if (size >= 0 && *copied != size)
    failed = err(name + ": the server sent " + std::to_string(*copied) + " of " +
                 std::to_string(size) + " bytes");
  // Both names are in the same folder, so the rename is a single step that also replaces a copy
  // another fetch finished meanwhile.
  if (failed.ok() && ::rename(partial.c_str(), file.c_str()) != 0)
    failed = err(file + ": " + std::strerror(errno));
  if (!failed.ok()) {
    fs::remove(partial, ec);
    std::error_code e2;
    // The folder goes only when empty: another fetch may have its partial or finished file in it.
    if (fs::is_empty(entry, e2) && !e2) fs::remove(entry, e2);
    return failed.error();
  }
  // Runs after the rename so that the new copy is counted, and names its entry so that it can't be
  // dropped before the caller opens it.
  trimPreviews(kPreviewCacheCap, fs::path(entry).filename().string());
  return file;
}

}  // namespace vfs::engine
