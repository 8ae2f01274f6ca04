/*
 * Copies single files and whole folder trees so that an interrupted transfer goes on from what is
 * already stored. resumableCopy decides for one file: it turns down small ones, asks
 * destinationMatches whether there is anything to do, then downloads or uploads by which end is
 * local. copyDirResumable lists a tree, makes the folders, and has four threads offer the plainly
 * named files to resumableCopy, with the library's own copy as the fallback. Downloads note their
 * partial file in the run's ResumeLog until it is finished or dropped, and discard empties that
 * log, so both sides take the log's mutex.
 */
#include "engine/transfers/resume.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <openssl/evp.h>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/jsonread.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "engine/browse/oddnames.h"
#include "engine/connections/s3access.h"
#include "engine/transfers/resumeupload.h"
#include "engine/transfers/stats.h"
#include "library/asyncjob.h"
#include "library/rclone.h"
#include "library/served.h"
#include "paths/paths.h"
#include "s3admin/multipart.h"
#include "store/files.h"

namespace vfs::engine {

namespace {

constexpr int64_t kMiB = int64_t(1) << 20;

// A record that is missing or doesn't decode counts as absent (null).
Json readRecord(const std::string& path) {
  Json j;
  if (!store::readJSON(path, j).ok() || !j.is_object()) return Json();
  return j;
}

Status writeRecord(const std::string& path, const Json& j) {
  // Creates the record's folder on first use, open to the owner alone. The atomic write that
  // follows means a reader meets the old record or the new one, not half of one.
  VFS_TRY(paths::mkdirAll(path.substr(0, path.rfind('/')), 0700));
  return store::writeFileAtomic(path, j.dump());
}

// Two runs writing one partial file or one upload at the same time would spoil it: the second
// waits for nothing and fails instead.
class Busy {
 public:
  static std::optional<Busy> take(const std::string& key) {
    std::lock_guard lock(mu());
    // insert reports false when the key is already held, so test and claim are one step under the
    // lock.
    if (!held().insert(key).second) return std::nullopt;
    return Busy(key);
  }
  // The moved-from object must end up with an empty key. Otherwise its destructor would release
  // the key while the new owner still relies on it.
  Busy(Busy&& o) noexcept : m_key(std::move(o.m_key)) { o.m_key.clear(); }
  ~Busy() {
    if (m_key.empty()) return;
    std::lock_guard lock(mu());
    held().erase(m_key);
  }

 private:
  explicit Busy(std::string k) : m_key(std::move(k)) {}
  static std::mutex& mu() {
    static std::mutex m;
    return m;
  }
  static std::set<std::string>& held() {
    static std::set<std::string> s;
    return s;
  }
  std::string m_key;
};

void setPartial(const std::shared_ptr<ResumeLog>& log, const std::string& partial,
                const std::string& record, bool add) {
  // A run may come without a log; then nothing is noted for a later discard.
  if (!log) return;
  std::lock_guard lock(log->mu);
  if (add) {
    log->partials[partial] = record;
  } else {
    log->partials.erase(partial);
  }
}

// An empty root stands for "/", so the joined path is absolute.
std::string localPath(const FileEnd& e) {
  return paths::join(e.remote.root.empty() ? "/" : e.remote.root, e.path);
}

// Whether the library says the destination needs no transfer: a dry-run copy in a scratch
// group counts a check and no transfer.
Result<bool> destinationMatches(const CopyRun& run, const FileEnd& src, const FileEnd& dst) {
  auto there = statFile(run.ctx, dst);
  if (!there) return there.error();
  // A missing destination (or a folder in its place) settles the question without a dry run.
  if (!*there) return false;
  static std::atomic<int64_t> seq{0};
  // The counter gives each check its own stats group. Two files checked at once in one run would
  // otherwise add to the same counts, and the run's own group would show checks that moved
  // nothing.
  std::string scratch = run.group + "-check-" + std::to_string(++seq);
  auto& rc = library::Rclone::shared();
  auto r = rc.call(run.ctx, "operations/copyfile",
                   {{"srcFs", src.remote.fs},
                    {"srcRemote", src.path},
                    {"dstFs", dst.remote.fs},
                    {"dstRemote", dst.path},
                    {"_config", {{"DryRun", true}}},
                    {"_group", scratch}});
  // The background context lets the scratch group be read and deleted even when the run has been
  // cancelled, so no group is left behind.
  auto stats = rc.call(Context::background(), "core/stats", {{"group", scratch}});
  (void)rc.call(Context::background(), "core/stats-delete", {{"group", scratch}});
  if (!r) return r.error();
  if (!stats) return stats.error();
  // Both counts matter: 0 transfers and 0 checks means the file was not compared at all, which
  // must not pass for a match.
  return jsonInt(*stats, "transfers") == 0 && jsonInt(*stats, "checks") >= 1;
}

// The ranged read of one file from the library child into an open partial file: the rest of src
// from `offset` on (a server that sends the whole file instead starts the partial file over).
Status rangedRead(const Context& ctx, const FileEnd& src, int64_t offset, int fd, Flight* flight) {
  library::ServedRead read;
  read.fs = src.remote.fs;
  read.remote = src.path;
  read.fd = fd;
  read.offset = offset;
  read.onStatus = [&](long status) {
    // Status 206 brings just the rest, while 200 brings everything from byte 0. With 40 MiB on
    // disk, a 200 appended as it stands would give 40 MiB of old data followed by the whole file.
    if (status == 200 && offset > 0) {
      // The whole file came back instead of the rest: start the partial file over.
      if (::ftruncate(fd, 0) != 0) return errno;
      // Takes back the bytes counted for the part just cut off, since they are about to arrive
      // again.
      flight->bytes.fetch_sub(offset);
      return 0;
    }
    return status == 200 || status == 206 ? 0 : -1;
  };
  read.onWritten = [flight](int64_t bytes) { flight->add(bytes); };
  auto done = library::readServed(ctx, read, "reading the source");
  if (!done) return done.error();
  if (done->writeErrno)
    return err(std::string("writing the partial file: ") + std::strerror(done->writeErrno));
  return Status::success();
}

// Downloads into a partial file beside the destination and renames it once its size is right.
// After a failed or cancelled read the partial file and its record stay, and the next run
// continues from them. The Busy claim lasts until the function returns, so it also covers the
// rename.
Status resumableDownload(const CopyRun& run, const FileEnd& src, const SourceFile& f,
                         const FileEnd& dst) {
  std::string d = localPath(dst);
  std::string p = d + ".vantrelfs-partial";
  auto busy = Busy::take(p);
  if (!busy) return err(d + ": another transfer is writing it");
  std::string identity = src.remote.section + ":" + src.remote.root + "/" + src.path;
  std::string r = recordFile(paths::partials(), p);

  int64_t offset = 0;
  struct stat ps {};
  bool havePartial = ::stat(p.c_str(), &ps) == 0;
  Json rec = readRecord(r);
  // The partial file is continued only if its record names the same source, size and modification
  // time. Anything else could join the bytes of two different files. A partial file longer than
  // the source can't be a beginning of it.
  if (havePartial && rec.is_object() && jsonText(rec, "source") == identity &&
      jsonInt(rec, "size") == f.size && jsonInt(rec, "modTime") == f.modTimeNs &&
      ps.st_size <= f.size) {
    // For a 100 MiB file with 40 MiB on disk, reading starts at byte 41943040. When all 100 MiB
    // are there, the read loop is skipped and only the checks and the rename remain.
    offset = ps.st_size;
  } else if (havePartial) {
    ::unlink(p.c_str());
  }
  VFS_TRY(paths::mkdirAll(d.substr(0, d.rfind('/')), 0755));
  // Written before the partial file is opened, and after one that didn't match was removed, so
  // that a process that dies midway leaves bytes and a record that belong together.
  VFS_TRY(writeRecord(r, Json{{"source", identity}, {"size", f.size}, {"modTime", f.modTimeNs}}));
  // O_APPEND puts each write at the current end of the file: after the kept bytes when continuing,
  // and at 0 after rangedRead has truncated it.
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return err(p + ": " + std::strerror(errno));
  setPartial(run.log, p, r, true);

  auto flight = EngineStats::begin(run.group, src.path, f.size);
  flight->add(offset, false);
  Status st = Status::success();
  // A read cut short is tried again from where the partial file ends (3 tries in all).
  for (int attempt = 0; offset < f.size; attempt++) {
    st = rangedRead(run.ctx, src, offset, fd, flight.get());
    if (st.ok() || run.ctx.cancelled() || attempt == 2) break;
    // Waits 200 ms after the first failure and 400 ms after the second.
    std::this_thread::sleep_for(std::chrono::milliseconds(200 << attempt));
    struct stat now {};
    if (::fstat(fd, &now) != 0) break;
    // The size on disk is the only reliable place to go on from: the failed read may have added
    // bytes, or started the file over.
    offset = now.st_size;
  }
  // A close can report a late write error, so it counts as a failure, but it doesn't replace an
  // earlier error.
  if (::close(fd) != 0 && st.ok()) st = err(p + ": " + std::strerror(errno));
  if (st.ok()) {
    struct stat after {};
    int64_t got = ::stat(p.c_str(), &after) == 0 ? after.st_size : -1;
    // A read that ended without error but left the wrong size gives nothing to build on, so the
    // partial file and its record are both deleted.
    if (got != f.size) {
      ::unlink(p.c_str());
      ::unlink(r.c_str());
      setPartial(run.log, p, r, false);
      st = err("downloaded " + std::to_string(got) + " of " + std::to_string(f.size) +
               " bytes; it will start over");
    } else if (::rename(p.c_str(), d.c_str()) != 0) {
      // The partial file and record are kept here, so the next run finds the full size and goes
      // straight to the rename.
      st = err(d + ": " + std::strerror(errno));
    } else {
      ::unlink(r.c_str());
      setPartial(run.log, p, r, false);
      struct timespec times[2];
      times[0].tv_sec = times[1].tv_sec = f.modTimeNs / 1000000000;
      times[0].tv_nsec = times[1].tv_nsec = f.modTimeNs % 1000000000;
      // Division rounds towards zero, so times before 1970 leave a negative remainder, which
      // utimensat refuses. For -1 ns the result 0 s, -1 ns becomes -1 s, 999999999 ns.
      if (times[0].tv_nsec < 0) {
        times[0].tv_nsec = times[1].tv_nsec += 1000000000;
        times[0].tv_sec = times[1].tv_sec -= 1;
      }
      (void)::utimensat(AT_FDCWD, d.c_str(), times, 0);
    }
  }
  EngineStats::end(run.group, flight, st.ok(), !run.ctx.cancelled());
  return st;
}

}  // namespace

// A folder at the path counts as no file. A modification time that can't be parsed stays 0.
Result<std::optional<SourceFile>> statFile(const Context& ctx, const FileEnd& f) {
  auto r = library::Rclone::shared().call(ctx, "operations/stat",
                                          {{"fs", f.remote.fs}, {"remote", f.path}});
  if (!r) return r.error();
  auto it = r->find("item");
  if (it == r->end() || !it->is_object()) return std::optional<SourceFile>();
  if (auto d = it->find("IsDir"); d != it->end() && d->is_boolean() && d->get<bool>())
    return std::optional<SourceFile>();
  SourceFile s;
  s.size = jsonInt(*it, "Size");
  if (auto t = parseRFC3339(jsonText(*it, "ModTime")))
    s.modTimeNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(t->time_since_epoch()).count();
  return std::optional<SourceFile>(s);
}

// Must agree with the two branches at the end of resumableCopy: remote to local, and local to S3.
// Local to local is neither.
bool resumes(const Remote& src, const Remote& dst) {
  return (dst.features.isLocal && !src.features.isLocal) ||
         (src.features.isLocal && dst.type == "s3");
}

Result<bool> resumableCopy(const CopyRun& run, const FileEnd& src, const SourceFile& f,
                           const std::string& dstConnection, const std::string& dstPath,
                           const FileEnd& dst) {
  // A file one byte short of 32 MiB answers false, which leaves the copy to the caller.
  if (f.size < kResumeThreshold) return false;
  auto same = destinationMatches(run, src, dst);
  if (!same) return same.error();
  if (*same) return true;
  if (dst.remote.features.isLocal && !src.remote.features.isLocal) {
    VFS_TRY(resumableDownload(run, src, f, dst));
    return true;
  }
  if (src.remote.features.isLocal && dst.remote.type == "s3") {
    VFS_TRY(resumableUpload(run, localPath(src), dstConnection, dstPath, src.path));
    return true;
  }
  return false;
}

namespace {

// The first folder of a listed path whose name reads with U+FFFD ("a/b\uFFFD" of
// "a/b\uFFFD/c.txt"), or empty when only the last element or nothing does.
std::string oddFolderOf(const std::string& path) {
  for (size_t at = 0;;) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) return "";
    // The returned part runs from the start of the path, so the result can be used as a path in
    // the tree.
    if (hasReplacement(std::string_view(path).substr(at, slash - at))) return path.substr(0, slash);
    at = slash + 1;
  }
}

// A filter selecting only these rules' items after the copy's own exclusions.
Json onlyThese(const Json& filter, std::initializer_list<std::string> rules) {
  // The first matching rule decides, so a "- **" among the copy's rules would shut out the ones
  // added here. It is dropped and put back at the end.
  Json all = Json::array();
  if (filter.is_object())
    if (auto b = filter.find("FilterRule"); b != filter.end() && b->is_array())
      for (const auto& r : *b)
        if (r != "- **") all.push_back(r);
  for (const auto& r : rules) all.push_back(r);
  all.push_back("- **");
  return Json{{"FilterRule", all}};
}

}  // namespace

Status copyDirResumable(const CopyRun& run, const Remote& srcDir, const std::string& dstConnection,
                        const std::string& dstPath, const Remote& dstDir, const Json& filter) {
  auto& rc = library::Rclone::shared();
  auto listed = rc.call(
      run.ctx, "operations/list",
      withFilter({{"fs", srcDir.fs}, {"remote", ""}, {"opt", {{"recurse", true}}}}, filter));
  if (!listed) return listed.error();
  // A name that isn't valid UTF-8 is listed with U+FFFD and can't be named back to the library:
  // such a file (or a folder with everything in it) goes as a copy of the whole tree filtered
  // down to it. A U+FFFD in a rule matches one such byte, so files whose names read the same go
  // together, and each keeps its own bytes as in the library's own folder copy.
  enum class Way { named, oddFile, oddFolder };
  struct Item {
    std::string path;
    SourceFile f;
    Way way = Way::named;
  };
  std::vector<Item> files;
  std::vector<std::string> dirs;
  std::set<std::string> oddFolders;
  std::set<std::string> oddNames;  // several files may read the same: one filtered copy takes all
  if (auto list = listed->find("list"); list != listed->end() && list->is_array()) {
    for (const auto& e : *list) {
      std::string path = jsonText(e, "Path");
      bool isDir = e.value("IsDir", false);
      std::string folder = oddFolderOf(path);
      // oddFolderOf doesn't look at the last element, so a listed folder whose own name is odd is
      // caught here.
      if (folder.empty() && isDir && hasReplacement(path)) folder = path;
      if (!folder.empty()) {
        oddFolders.insert(folder);
        continue;
      }
      if (isDir) {
        dirs.push_back(path);
        continue;
      }
      Item it{path, {jsonInt(e, "Size"), 0}};
      // The first file with such a name stands for the others that read the same; a second entry
      // would run the same filtered copy again.
      if (hasReplacement(path) && !oddNames.insert(path).second) continue;
      if (hasReplacement(path)) it.way = Way::oddFile;
      if (auto t = parseRFC3339(jsonText(e, "ModTime")))
        it.f.modTimeNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(t->time_since_epoch()).count();
      files.push_back(std::move(it));
    }
  }
  // Only the outermost odd folder is copied as one; the folders inside it come with it.
  for (auto it = oddFolders.begin(); it != oddFolders.end();) {
    // A folder sorts before whatever lies inside it, so only the entries ahead of this one need
    // searching. The added "/" keeps "a" from claiming "ab".
    auto outer = std::find_if(oddFolders.begin(), it, [&](const std::string& o) {
      return it->size() > o.size() && it->compare(0, o.size() + 1, o + "/") == 0;
    });
    it = outer != it ? oddFolders.erase(it) : std::next(it);
  }
  for (const auto& folder : oddFolders) files.push_back({folder, {}, Way::oddFolder});
  (void)rc.call(run.ctx, "operations/mkdir", {{"fs", dstDir.fs}, {"remote", ""}});
  // Sorting puts "a" before "a/b", so parents are made first.
  std::sort(dirs.begin(), dirs.end());
  for (const auto& d : dirs) {
    auto made = rc.call(run.ctx, "operations/mkdir", {{"fs", dstDir.fs}, {"remote", d}});
    if (!made) return made.error();
  }
  std::mutex mu;
  std::string failures;
  auto fail = [&](const std::string& path, const Error& e) {
    std::lock_guard lock(mu);
    failures += (failures.empty() ? "" : "\n") + e.wrap(path).message;
  };
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (;;) {
      if (run.ctx.cancelled()) return;
      // The atomic counter hands each index to one worker, and files no longer changes by now, so
      // reading it needs no lock.
      size_t i = next++;
      if (i >= files.size()) return;
      const Item& it = files[i];
      Status st;
      if (it.way != Way::named) {
        // The leading "/" ties the rule to the top of the tree, so a file of the same name deeper
        // down isn't taken too. Escaping makes characters such as "*" in a name stand for
        // themselves.
        std::string glob = "/" + globEscape(it.path);
        Json rules = it.way == Way::oddFile ? onlyThese(filter, {"+ " + glob})
                                            : onlyThese(filter, {"+ " + glob + "/**"});
        st = library::runJob(run.ctx, "sync/copy",
                             {{"srcFs", srcDir.fs},
                              {"dstFs", dstDir.fs},
                              {"createEmptySrcDirs", it.way == Way::oddFolder},
                              {"_filter", rules}},
                             run.group);
      } else {
        FileEnd from{srcDir, it.path}, to{dstDir, it.path};
        std::string target = clean(dstPath + "/" + it.path);
        auto handled = resumableCopy(run, from, it.f, dstConnection, target, to);
        st = handled ? Status::success() : Status(handled.error());
        // Three outcomes: an error is kept as the file's failure, true means done, and false sends
        // the file through the library's copy.
        if (handled && !*handled) {
          st = library::runJob(run.ctx, "operations/copyfile",
                               withFilter({{"srcFs", srcDir.fs},
                                           {"srcRemote", it.path},
                                           {"dstFs", dstDir.fs},
                                           {"dstRemote", it.path}},
                                          filter),
                               run.group);
        }
      }
      // A failure is noted and the worker goes on with the next file. Errors after a cancel are
      // left out, as the whole copy then answers with cancelledError.
      if (!st.ok() && !run.ctx.cancelled()) fail(it.path, st.error());
    }
  };
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; i++) workers.emplace_back(worker);
  for (auto& w : workers) w.join();
  if (run.ctx.cancelled()) return cancelledError();
  if (!failures.empty()) return err(failures);
  return Status::success();
}

void discard(const std::shared_ptr<ResumeLog>& log) {
  if (!log) return;
  std::map<std::string, std::string> partials;
  std::map<std::string, ResumeLog::Upload> uploads;
  {
    std::lock_guard lock(log->mu);
    // Swapping the maps out keeps the lock short: the slow deletes and aborts run without holding
    // up a transfer that wants the log.
    partials.swap(log->partials);
    uploads.swap(log->uploads);
  }
  for (const auto& [p, r] : partials) {
    ::unlink(p.c_str());
    ::unlink(r.c_str());
  }
  if (uploads.empty()) return;
  Context ctx;
  // Gives up after 300 waits of 100 ms, 30 s for all aborts together. The thread cancels through
  // its own copy of the context, so the copies must share their cancelled state.
  std::thread timer([ctx] {
    for (int i = 0; i < 300 && !ctx.cancelled(); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ctx.cancel();
  });
  for (const auto& [record, u] : uploads) {
    if (auto c = s3Client(ctx, u.connection, u.bucket))
      (void)s3admin::abortMultipartUpload(ctx, *c, u.bucket, u.key, u.uploadId);
    ::unlink(record.c_str());
  }
  // Wakes the timer early: it sees the cancel within about 100 ms, so join doesn't wait out the 30
  // s.
  ctx.cancel();
  timer.join();
}

}  // namespace vfs::engine
