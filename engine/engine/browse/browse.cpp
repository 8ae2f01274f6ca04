#include "engine/browse/browse.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <thread>

#include "base/jsonread.h"
#include "base/timefmt.h"
#include "engine/browse/answerwatch.h"
#include "engine/browse/listhooks.h"
#include "engine/browse/listlocal.h"
#include "engine/browse/oddnames.h"
#include "engine/connections/ids.h"
#include "library/checkedcall.h"
#include "library/listreply.h"
#include "library/rclone.h"

namespace vfs::engine {

namespace {

Result<Json> rc(const Context& ctx, const std::string& method, const Json& params) {
  return library::Rclone::shared().call(ctx, method, params);
}

bool isLocalId(const std::string& connection) { return connection == kLocalId; }

// Paths of this computer are absolute; those of every other connection carry no leading slash.
std::string shown(const std::string& connection, const std::string& path) {
  return isLocalId(connection) ? "/" + path : path;
}

std::string joinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + "/" + b;
}

std::string lastSegment(const std::string& path) {
  auto pos = path.rfind('/');
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

// Normalises a library time to UTC with up to nine fractional digits; keeps text it can't read.
std::string normaliseTime(const std::string& text) {
  auto t = parseRFC3339(text);
  return t ? formatUTC(*t) : text;
}

// A library time already in the normalised form (UTC, "Z", a fraction without trailing zeros)
// and after 1970: the common case, kept as it is without a round trip through the clock.
bool normalisedAfter1970(std::string_view t) {
  if (t.size() < 20 || t.back() != 'Z') return false;
  auto digit = [&](size_t i) { return t[i] >= '0' && t[i] <= '9'; };
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
    if (!digit(i)) return false;
  if (t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':') return false;
  auto num = [&](size_t i, size_t n) {
    int v = 0;
    for (size_t k = 0; k < n; k++) v = v * 10 + (t[i + k] - '0');
    return v;
  };
  int year = num(0, 4), month = num(5, 2), day = num(8, 2);
  if (year < 1971 || month < 1 || month > 12 || day < 1 || num(11, 2) > 23 || num(14, 2) > 59 ||
      num(17, 2) > 59)
    return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  size_t end = t.size() - 1;  // the "Z"
  if (end == 19) return true;
  if (t[19] != '.' || end < 21 || end > 29) return false;  // one to nine fractional digits
  for (size_t i = 20; i < end; i++)
    if (!digit(i)) return false;
  return t[end - 1] != '0';
}

bool in1970OrEarlier(const std::string& text) {
  auto t = parseRFC3339(text);
  if (!t) return false;
  return *t < SysTime(std::chrono::seconds(31536000));  // 1971-01-01T00:00:00Z
}

bool contains(const std::string& s, const char* needle) {
  return s.find(needle) != std::string::npos;
}

// Describes one item (nothing when it doesn't exist).
Result<std::optional<Json>> statItem(const Context& ctx, const std::string& fs,
                                     const std::string& remote, bool details, bool slowHash) {
  Json params = {{"fs", fs}, {"remote", remote}};
  if (details) {
    Json opt = {{"showHash", true}, {"metadata", true}};
    // Hashing a local file computes every hash the library knows: keep to the common ones.
    if (slowHash) opt["hashTypes"] = Json::array({"md5", "sha1"});
    params["opt"] = opt;
  }
  auto r = rc(ctx, "operations/stat", params);
  if (!r) return r.error();
  auto it = r->find("item");
  if (it == r->end() || it->is_null()) return std::optional<Json>();
  return std::optional<Json>(*it);
}

// Reads the library's listing from its reply as it arrives, one call of add per item: no
// document, no intermediate records, and the reply's text is dropped as it is read, so a folder
// of 100,000 files is never held twice.
Status listEntries(const Context& ctx, const Json& params,
                   const std::function<void(const library::ListedItem&)>& add) {
  library::ListReplyReader reader(add);
  VFS_TRY(library::callStreamChecked(ctx, "operations/list", params,
                                     [&](std::string_view piece) { reader.feed(piece); }));
  Status st = reader.finish();
  if (!st) return err("storage library: invalid reply: " + st.error().message);
  return Status::success();
}

// Renames an item whose path reads with U+FFFD. On this computer the engine renames it itself
// (the library can't be given its name); elsewhere the library can only move it to another
// folder under the same name.
Status renameOdd(const Context& ctx, const Remote& root, const std::string& connection,
                 const std::string& from, const std::string& to) {
  if (root.features.isLocal && root.root == "/") {
    auto src = rawLocalPath(from);
    if (!src) return src.error();
    auto slash = to.rfind('/');
    auto dstDir = rawLocalPath(slash == std::string::npos ? "" : to.substr(0, slash));
    if (!dstDir) return dstDir.error();
    std::string dst = (*dstDir == "/" ? "" : *dstDir) + "/" + lastSegment(to);
    // Never over an existing item: the user's file there stays.
    if (::renameat2(AT_FDCWD, src->c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) != 0) {
      int e = errno;
      if (e == EEXIST) return err(to + ": already exists");
      return err(from + ": " + std::strerror(e));
    }
    return Status::success();
  }
  auto odd = findOddItem(ctx, connection, from);
  if (!odd) return odd.error();
  if (lastSegment(from) != lastSegment(to))
    return err(
        from +
        ": its name isn't valid UTF-8, and the storage library can't give such an item a new "
        "name on this connection (it can move it to another folder)");
  auto slash = to.rfind('/');
  auto dst = dirFs(ctx, connection, slash == std::string::npos ? "" : to.substr(0, slash));
  if (!dst) return dst.error();
  auto r = library::callChecked(ctx, "sync/move",
                                {{"srcFs", (*odd)->parentDir.fs},
                                 {"dstFs", dst->fs},
                                 {"createEmptySrcDirs", true},
                                 {"deleteEmptySrcDirs", true},
                                 {"_filter", oddFilter(**odd, Json())}});
  if (!r) return r.error();
  return Status::success();
}

// One small request to a bucket's listed place: the library asks the server for a single key,
// which needn't exist. A listing of the buckets themselves is one request too: it is its own
// probe.
AnswerWatch::Probe answerProbe(const Remote& root, const ListPlace& place) {
  if (place.bucket.empty() && root.root.empty()) return nullptr;
  Json params = {{"fs", place.fs},
                 {"remote", joinPath(place.remote, ".vantrelfs-answer-check")},
                 {"opt", {{"filesOnly", true}}}};
  return [params](const Context& ctx) { (void)rc(ctx, "operations/stat", params); };
}

}  // namespace

ConnectionFeatures features(const Remote& root) {
  ConnectionFeatures f;
  f.publicLink = root.features.publicLink;
  f.serverSideCopy = root.features.copy;
  f.serverSideMove = root.features.move || root.features.dirMove;
  f.bucketBased = root.features.bucketBased;
  if (!root.section.empty() && root.section[0] == ':') {
    f.s3 = root.section.substr(1) == "s3";
  } else {
    f.s3 = root.type == "s3";
  }
  f.about = root.features.about;
  return f;
}

// What this computer's files can do, as the library's local backend reports it: moves of files
// and folders, usage; no server-side copies, links or buckets.
ConnectionFeatures localFeatures() {
  ConnectionFeatures f;
  f.serverSideMove = true;
  f.about = true;
  return f;
}

namespace {

// Lists a clean path through the library: the connection's root is resolved once and the path
// placed in it once; what a provider adds at the root comes from its hooks.
Result<Listing> listThroughLibrary(const Context& ctx, const std::string& connection,
                                   const std::string& p) {
  bool atRoot = p.empty();
  std::vector<RootListingHooks> hooks;
  if (atRoot) hooks = rootListingHooks();
  for (const auto& h : hooks)
    if (h.beforeRoot) h.beforeRoot(ctx, connection);
  auto root = rootFs(ctx, connection);
  if (!root) return root.error();
  bool buckets = root->features.bucketBased;
  ListPlace place = listPlace(*root, p);

  Listing listing;
  listing.connection = connection;
  listing.path = shown(connection, p);
  listing.features = features(*root);
  auto add = [&](const library::ListedItem& it) {
    Entry& e = listing.entries.emplace_back();
    std::string itemPath = joinPath(place.bucket, std::string(it.path));
    e.name = lastSegment(itemPath);
    e.path = shown(connection, itemPath);
    e.isDir = it.isDir;
    e.size = it.size;
    if (normalisedAfter1970(it.modTime)) {
      e.modTime = it.modTime;
    } else if (std::string t(it.modTime); !t.empty() && !in1970OrEarlier(t)) {
      e.modTime = normaliseTime(t);
    }
    if (e.isDir) {
      e.isBucket = atRoot && buckets;
      if (e.size < 0) e.size = -1;
    } else {
      e.mimeType =
          it.mimeType.empty() ? std::string("application/octet-stream") : std::string(it.mimeType);
    }
  };
  Json params = {{"fs", place.fs}, {"remote", place.remote}};
  auto list = [&](const Context& c) -> Status {
    auto r = listEntries(c, params, add);
    if (!r && !place.bucket.empty() && !c.cancelled()) {
      listing.entries.clear();
      r = listEntries(c, params, add);
    }
    return r;
  };
  // A bucket server that accepts connections and never answers is given up on within 20
  // seconds; one that answers may take as long as its listing does.
  auto r = buckets ? withAnswerWatch(ctx, answerProbe(*root, place), list) : list(ctx);
  if (!r) {
    const std::string& msg = r.error().message;
    if (atRoot && contains(msg, "directory not found")) return listing;
    // The library's "AccessDenied" reads "Access denied: …" once worded for the user.
    if (atRoot && buckets && (contains(msg, "AccessDenied") || contains(msg, "Access denied"))) {
      // Keys limited to some buckets: a provider may still list them all another way.
      for (const auto& h : hooks) {
        if (!h.deniedBuckets) continue;
        auto found = h.deniedBuckets(ctx, connection);
        if (!found) continue;
        if (!*found) break;
        listing.entries = std::move(**found);
        sortEntries(listing.entries);
        return listing;
      }
      return err(
          "these credentials can't list buckets (the key is probably limited to some buckets): "
          "go to a bucket by name instead");
    }
    return r.error();
  }
  sortEntries(listing.entries);
  return listing;
}

}  // namespace

Result<Listing> list(const Context& ctx, const std::string& connection, const std::string& path) {
  std::string p = clean(path);
  if (isLocalId(connection)) {
    // This computer's folders are read by the engine itself, giving the library's records.
    auto entries = readLocalFolder(ctx, p);
    if (!entries) return entries.error();
    Listing listing{connection, shown(connection, p), std::move(*entries), localFeatures()};
    sortEntries(listing.entries);
    return listing;
  }
  return listThroughLibrary(ctx, connection, p);
}

Result<Listing> listByLibrary(const Context& ctx, const std::string& connection,
                              const std::string& path) {
  return listThroughLibrary(ctx, connection, clean(path));
}

Result<Info> stat(const Context& ctx, const std::string& connection, const std::string& path) {
  auto root = rootFs(ctx, connection);
  if (!root) return root.error();
  std::string p = clean(path);
  Info info;
  if (p.empty()) {
    info.entry.name = "/";
    info.entry.path = shown(connection, "");
    info.entry.isDir = true;
    return info;
  }
  auto loc = locate(ctx, connection, p);
  if (!loc) return loc.error();
  bool slow = loc->remote.features.isLocal;
  auto item = statItem(ctx, loc->remote.fs, loc->path, true, slow);
  if (!item && !loc->bucket.empty() && !ctx.cancelled())
    item = statItem(ctx, loc->remote.fs, loc->path, true, slow);
  if (!item) return item.error();
  if (!*item) return err(path + ": not found");
  const Json& it = **item;
  std::string itemPath = joinPath(loc->bucket, jsonText(it, "Path"));
  info.entry.path = shown(connection, itemPath);
  info.entry.name = lastSegment(itemPath);
  info.entry.isDir = it.value("IsDir", false);
  info.entry.size = jsonInt(it, "Size", -1);
  std::string mod = jsonText(it, "ModTime");
  if (!mod.empty()) info.entry.modTime = normaliseTime(mod);
  if (!info.entry.isDir) info.entry.mimeType = jsonText(it, "MimeType");
  info.hashes = jsonTextMap(it, "Hashes");
  info.tier = jsonText(it, "Tier");
  info.metadata = jsonTextMap(it, "Metadata");
  return info;
}

Status mkdir(const Context& ctx, const std::string& connection, const std::string& path) {
  std::string p = clean(path);
  if (p.empty()) return err("a folder needs a name");
  auto loc = locate(ctx, connection, p);
  if (!loc) return loc.error();
  // A single segment at the root of a bucket-based connection makes a bucket; on S3 sections
  // it is made by the providers' bucket maker (through the S3 client: provider, region and
  // location constraint honoured).
  if (loc->bucket.empty() && loc->remote.features.bucketBased && loc->remote.type == "s3" &&
      p.find('/') == std::string::npos)
    if (auto makeBucket = bucketMaker()) return makeBucket(ctx, connection, p);
  auto r = rc(ctx, "operations/mkdir", {{"fs", loc->remote.fs}, {"remote", loc->path}});
  if (!r) return r.error();
  return Status::success();
}

Status deletePaths(const Context& ctx, const std::string& connection,
                   const std::vector<std::string>& paths) {
  std::vector<std::string> failures;
  for (const auto& given : paths) {
    std::string p = clean(given);
    if (p.empty()) {
      failures.push_back("refusing to delete the root of a connection");
      continue;
    }
    auto odd = findOddItem(ctx, connection, p);
    if (!odd || *odd) {
      Status st = odd ? deleteOdd(ctx, **odd) : Status(odd.error());
      if (!st) failures.push_back(odd ? given + ": " + st.error().message : st.error().message);
      continue;
    }
    auto loc = locate(ctx, connection, p);
    if (!loc) {
      failures.push_back(given + ": " + loc.error().message);
      continue;
    }
    auto item = statItem(ctx, loc->remote.fs, loc->path, false, false);
    Result<Json> r = Json();
    if (item && *item && !(**item).value("IsDir", false)) {
      r = rc(ctx, "operations/deletefile", {{"fs", loc->remote.fs}, {"remote", loc->path}});
    } else {
      r = rc(ctx, "operations/purge", {{"fs", loc->remote.fs}, {"remote", loc->path}});
    }
    if (!r) failures.push_back(given + ": " + r.error().message);
  }
  if (failures.empty()) return Status::success();
  std::string msg;
  for (const auto& f : failures) msg += (msg.empty() ? "" : "\n") + f;
  return err(msg);
}

Status rename(const Context& ctx, const std::string& connection, const std::string& from,
              const std::string& to) {
  auto root = rootFs(ctx, connection);
  if (!root) return root.error();
  std::string f = clean(from), t = clean(to);
  if (f.empty() || t.empty()) return err("can't rename the root");
  if (f == t) return Status::success();
  bool buckets = root->features.bucketBased;
  if (buckets && (f.find('/') == std::string::npos || t.find('/') == std::string::npos))
    return err("buckets can't be renamed");
  if (hasReplacement(f)) return renameOdd(ctx, *root, connection, f, t);
  auto src = locate(ctx, connection, f);
  if (!src) return src.error();
  auto dst = locate(ctx, connection, t);
  if (!dst) return dst.error();
  auto item = statItem(ctx, src->remote.fs, src->path, false, false);
  if (!item) return item.error();
  if (*item && !(**item).value("IsDir", false)) {
    auto r = rc(ctx, "operations/movefile",
                {{"srcFs", src->remote.fs},
                 {"srcRemote", src->path},
                 {"dstFs", dst->remote.fs},
                 {"dstRemote", dst->path}});
    if (!r) return r.error();
    return Status::success();
  }
  // A folder: the library moves it on the server where it can, else file by file.
  auto srcDir = dirFs(ctx, connection, f);
  if (!srcDir) return srcDir.error();
  auto dstDir = dirFs(ctx, connection, t);
  if (!dstDir) return dstDir.error();
  auto r = rc(ctx, "sync/move",
              {{"srcFs", srcDir->fs},
               {"dstFs", dstDir->fs},
               {"createEmptySrcDirs", true},
               {"deleteEmptySrcDirs", true}});
  if (!r) return r.error();
  // A move between remotes leaves the emptied source folder behind.
  (void)rc(ctx, "operations/rmdirs",
           {{"fs", src->remote.fs}, {"remote", src->path}, {"leaveRoot", false}});
  return Status::success();
}

Result<std::string> link(const Context& ctx, const std::string& connection, const std::string& path,
                         std::chrono::seconds lifetime) {
  auto root = rootFs(ctx, connection);
  if (!root) return root.error();
  if (!root->features.publicLink) return err("this connection can't make links");
  auto loc = locate(ctx, connection, path);
  if (!loc) return loc.error();
  if (lifetime.count() <= 0) lifetime = std::chrono::hours(1);
  // The library holds a duration in nanoseconds (about 292 years): refuse a longer one as the
  // command line's --expire does, rather than pass on the library's parse failure.
  auto largest = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::nanoseconds::max());
  if (lifetime > largest)
    return err("invalid duration \"" + std::to_string(lifetime.count()) + "s\": too long");
  auto r = rc(ctx, "operations/publiclink",
              {{"fs", loc->remote.fs},
               {"remote", loc->path},
               {"expire", std::to_string(lifetime.count()) + "s"}});
  if (!r) return r.error();
  return jsonText(*r, "url");
}

Result<Usage> about(const Context& ctx, const std::string& connection) {
  auto root = rootFs(ctx, connection);
  if (!root) return root.error();
  if (!root->features.about) return err("this connection doesn't report usage");
  auto r = rc(ctx, "operations/about", {{"fs", root->fs}});
  if (!r) return r.error();
  Usage u;
  auto opt = [&](const char* key) -> std::optional<int64_t> {
    auto it = r->find(key);
    if (it == r->end() || !it->is_number()) return std::nullopt;
    return it->get<int64_t>();
  };
  u.total = opt("total");
  u.used = opt("used");
  u.free = opt("free");
  u.objects = opt("objects");
  return u;
}

Result<FolderSize> size(const Context& ctx, const std::string& connection,
                        const std::string& path) {
  auto dir = dirFs(ctx, connection, path);
  if (!dir) return dir.error();
  auto r = library::callChecked(ctx, "operations/size", {{"fs", dir->fs}});
  if (!r) return r.error();
  FolderSize s;
  s.objects = jsonInt(*r, "count", 0);
  s.bytes = jsonInt(*r, "bytes", 0);
  s.sizeless = jsonInt(*r, "sizeless", 0);
  return s;
}

Status testPath(const Context& ctx, const std::string& connection, const std::string& path) {
  Context limited = ctx.child();
  std::atomic<bool> done{false};
  std::thread timer([limited, &done] {
    for (int i = 0; i < 200 && !done.load(); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!done.load()) limited.cancel();
  });
  auto r = list(limited, connection, path);
  done = true;
  timer.join();
  if (!r) {
    if (r.error().cancelled && !ctx.cancelled()) return err("no answer within 20 seconds");
    return r.error();
  }
  return Status::success();
}

}  // namespace vfs::engine
