#include "engine/browse/listlocal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/timefmt.h"
#include "engine/browse/localnames.h"
#include "engine/browse/mimetypes.h"
#include "engine/browse/oddnames.h"

namespace vfs::engine {

namespace {

// An errno's text as the library writes it ("permission denied").
std::string reason(int e) {
  std::string s = std::strerror(e);
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

// A modification time after 1970 as a listing gives it; empty for 1970 and earlier.
std::string listedTime(const struct timespec& t) {
  if (t.tv_sec < 31536000) return "";  // 1971-01-01T00:00:00Z
  return formatUTC(SysTime(std::chrono::duration_cast<SysTime::duration>(
      std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec))));
}

struct Read {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  std::atomic<bool> stop{false};
  Result<std::vector<Entry>> result = std::vector<Entry>();
};

// The status of each named item, read in parallel: entries[i] is filled for names[i], or its
// path is left empty when the item isn't listed (a link, a special file, gone meanwhile).
Status statEach(int fd, const std::string& prefix,
                const std::vector<std::pair<size_t, unsigned char>>& items,
                const std::string& names, std::vector<Entry>& entries,
                const std::atomic<bool>& stop) {
  size_t n = items.size();
  size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
  if (n < 2048) workers = 1;
  std::vector<std::optional<Error>> failures(workers);
  auto work = [&](size_t w) {
    for (size_t i = w * n / workers, end = (w + 1) * n / workers; i < end; i++) {
      if (i % 4096 == 0 && stop.load()) {
        failures[w] = cancelledError();
        return;
      }
      const char* name = names.c_str() + items[i].first;
      struct stat st;
      if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;  // gone since the folder was read
        failures[w] = err("failed to read directory entry: lstat " + prefix + listedName(name) +
                          ": " + reason(errno));
        return;
      }
      bool isDir = S_ISDIR(st.st_mode);
      if (!isDir && !S_ISREG(st.st_mode)) continue;
      Entry& e = entries[i];
      e.name = listedName(name);
      e.path = prefix + e.name;
      e.isDir = isDir;
      e.size = isDir ? -1 : static_cast<int64_t>(st.st_size);
      e.modTime = listedTime(st.st_mtim);
      if (!isDir) e.mimeType = mimeTypeOfName(e.name);
    }
  };
  std::vector<std::thread> threads;
  for (size_t w = 1; w < workers; w++) threads.emplace_back(work, w);
  work(0);
  for (auto& t : threads) t.join();
  for (auto& f : failures)
    if (f) return *f;
  return Status::success();
}

Result<std::vector<Entry>> readFolder(const std::string& path, const std::atomic<bool>& stop) {
  std::string shownDir = "/" + path;
  auto raw = rawLocalPath(path);
  if (!raw) return err("directory not found");
  int fd = ::open(raw->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    if (e == ENOENT) return err("directory not found");
    if (e == ENOTDIR)
      return err("failed to read directory entry: readdirent " + shownDir + ": not a directory");
    return err("failed to open directory \"" + path + "\": open " + shownDir + ": " + reason(e));
  }
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
  if (!dir) {
    int e = errno;
    ::close(fd);
    return err("failed to open directory \"" + path + "\": open " + shownDir + ": " + reason(e));
  }
  // First every name (one buffer), so that the entries are made once at their final size.
  std::string names;
  std::vector<std::pair<size_t, unsigned char>> items;
  for (;;) {
    errno = 0;
    dirent* d = ::readdir(dir.get());
    if (!d) {
      if (errno != 0)
        return err("failed to read directory entry: readdirent " + shownDir + ": " + reason(errno));
      break;
    }
    if (items.size() % 4096 == 4095 && stop.load()) return cancelledError();
    const char* n = d->d_name;
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
    // Links, pipes, sockets and devices are never listed: no status needed to leave them out.
    if (d->d_type != DT_DIR && d->d_type != DT_REG && d->d_type != DT_UNKNOWN) continue;
    items.emplace_back(names.size(), d->d_type);
    names.append(n, std::strlen(n) + 1);
  }
  std::vector<Entry> entries(items.size());
  VFS_TRY(statEach(::dirfd(dir.get()), path.empty() ? "/" : shownDir + "/", items, names, entries,
                   stop));
  // Drop the places of items that aren't listed, keeping the file system's order.
  entries.erase(
      std::remove_if(entries.begin(), entries.end(), [](const Entry& e) { return e.path.empty(); }),
      entries.end());
  return entries;
}

}  // namespace

Result<std::vector<Entry>> readLocalFolder(const Context& ctx, const std::string& path) {
  if (ctx.cancelled()) return cancelledError();
  auto read = std::make_shared<Read>();
  std::thread([read, path] {
    auto r = readFolder(path, read->stop);
    std::lock_guard lock(read->mu);
    read->result = std::move(r);
    read->done = true;
    read->cv.notify_all();
  }).detach();
  std::unique_lock lock(read->mu);
  while (!read->cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return read->done; })) {
    if (ctx.cancelled()) {
      read->stop = true;  // the reader ends at its next check and drops what it read
      return cancelledError();
    }
  }
  return std::move(read->result);
}

}  // namespace vfs::engine
