/*
 * Turns a connection id and a path into the fs string the library can open, and remembers what the
 * library said about each one. An id is resolved to a configuration section, the section to the
 * name the library knows it by, and the result is opened through one shared cache. That cache is
 * guarded by a mutex and emptied whenever the configuration's epoch changes. The rest decides
 * which destinations keep .DS_Store files and builds the filter that leaves them out elsewhere.
 */
#include "engine/connections/resolve.h"

#include <map>
#include <mutex>

#include "base/jsonread.h"
#include "engine/connections/ids.h"
#include "library/rclone.h"
#include "paths/paths.h"
#include "rcfg/storage.h"
#include "store/connections.h"

namespace vfs::engine {

namespace {

constexpr const char* kLocalSection = ":local";
constexpr const char* kIsFile =
    "is a file not a directory";  // the library's answer for a file path
constexpr size_t kMaxOpened = 2000;

bool hasPrefix(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// What fsinfo told about each fs string, while the child keeps the remotes it opened.
struct Opened {
  std::mutex mu;
  // The configuration epoch that the entries in byFs belong to.
  uint64_t epoch = 0;
  std::map<std::string, Remote> byFs;
};
Opened& opened() {
  static Opened* o = new Opened();
  return *o;
}

std::string sectionType(const std::string& section) {
  // This computer has no section in the configuration, so its type can't be looked up there.
  if (section == kLocalSection) return "local";
  return rcfg::getValue(section, "type").value_or("");
}

// The name the child knows the section by. A saved connection the overlay doesn't know yet (saved
// by another engine process since the last load) makes it load again once.
std::string childSection(const std::string& section) {
  if (section == kLocalSection) return section;
  std::string child = rcfg::childName(section);
  if (child.empty() && hasPrefix(section, "vnt@")) {
    (void)rcfg::reload();
    child = rcfg::childName(section);
  }
  // A section still unknown goes on under its own name, which leaves it to the library to report
  // the problem.
  return child.empty() ? section : child;
}

// Opens fs in the child (through its cache of opened remotes) and learns what it can do.
Result<Remote> open(const Context& ctx, const std::string& fs, const std::string& section,
                    const std::string& type) {
  Opened& o = opened();
  // Read before the call and compared again after it, so an answer obtained while the
  // configuration changed is returned but not cached.
  uint64_t epoch = rcfg::cacheEpoch();
  {
    std::lock_guard<std::mutex> lk(o.mu);
    if (o.epoch != epoch) {
      o.byFs.clear();
      o.epoch = epoch;
    }
    auto it = o.byFs.find(fs);
    if (it != o.byFs.end()) return it->second;
  }
  // Called without the lock, so a slow server doesn't hold up other remotes. Two threads may then
  // ask about the same fs at once, and the later answer replaces the earlier.
  auto info = library::Rclone::shared().call(ctx, "operations/fsinfo", Json{{"fs", fs}});
  if (!info) return info.error();
  Remote r;
  r.fs = fs;
  r.section = section;
  r.type = type;
  // A field that is missing or of the wrong kind is skipped and leaves the default in place.
  if (auto f = info->find("Features"); f != info->end() && f->is_object())
    r.features = featuresFromJson(*f);
  if (auto h = info->find("Hashes"); h != info->end() && h->is_array())
    for (const auto& x : *h)
      if (x.is_string()) r.hashes.push_back(x.get<std::string>());
  if (auto p = info->find("Precision"); p != info->end() && p->is_number_integer())
    r.precisionNs = p->get<int64_t>();
  if (auto root = info->find("Root"); root != info->end() && root->is_string())
    r.root = root->get<std::string>();
  std::lock_guard<std::mutex> lk(o.mu);
  if (o.epoch == epoch) {
    // A full cache is emptied as a whole; the cost is one more fsinfo call for each remote still
    // in use.
    if (o.byFs.size() >= kMaxOpened) o.byFs.clear();
    o.byFs[fs] = r;
  }
  return r;
}

bool isFileAnswer(const Error& e) { return e.message == kIsFile; }

}  // namespace

Features featuresFromJson(const Json& f) {
  Features x;
  x.bucketBased = jsonFlag(f, "BucketBased");
  x.bucketBasedRootOK = jsonFlag(f, "BucketBasedRootOK");
  x.isLocal = jsonFlag(f, "IsLocal");
  x.publicLink = jsonFlag(f, "PublicLink");
  x.copy = jsonFlag(f, "Copy");
  x.move = jsonFlag(f, "Move");
  x.dirMove = jsonFlag(f, "DirMove");
  x.about = jsonFlag(f, "About");
  x.purge = jsonFlag(f, "Purge");
  x.putStream = jsonFlag(f, "PutStream");
  x.canHaveEmptyDirectories = jsonFlag(f, "CanHaveEmptyDirectories");
  x.caseInsensitive = jsonFlag(f, "CaseInsensitive");
  return x;
}

Result<std::string> section(const Context& ctx, const std::string& id) {
  switch (kindOf(id)) {
    case IdKind::Local:
      return std::string(kLocalSection);
    case IdKind::Provided: {
      auto kind = connectionKindOf(id);
      if (!kind || !kind->section) return err("no section for " + id);
      return kind->section(ctx, id);
    }
    case IdKind::Rclone: {
      std::string name = id.substr(std::string(kRclonePrefix).size());
      if (name.empty()) return err("empty rclone remote name");
      return name;
    }
    case IdKind::Saved:
      break;
  }
  auto c = store::getConnection(id);
  if (!c) return c.error();
  return c->sectionName();
}

// Returns the path without slashes at either end: "/docs/a/" becomes "docs/a", and both "" and "/"
// become "", which stands for the top of the connection.
std::string clean(const std::string& path) {
  std::string p = paths::cleanFilePath("/" + path);
  size_t b = p.find_first_not_of('/');
  if (b == std::string::npos) return "";
  return p.substr(b, p.find_last_not_of('/') - b + 1);
}

Result<Remote> rootFs(const Context& ctx, const std::string& id) {
  auto sec = section(ctx, id);
  if (!sec) return sec.error();
  if (*sec == kLocalSection) return open(ctx, ":local:/", *sec, "local");
  std::string type = sectionType(*sec);
  std::string child = childSection(*sec);
  // A local remote opened as "disk:" would start in the process's working directory, so it gets
  // "disk:/"; others start at their own root, as in "nas:".
  return open(ctx, child + (type == "local" ? ":/" : ":"), *sec, type);
}

Result<Located> locate(const Context& ctx, const std::string& id, const std::string& path) {
  auto root = rootFs(ctx, id);
  if (!root) return root.error();
  std::string p = clean(path);
  if (!p.empty() && root->features.bucketBased) {
    auto slash = p.find('/');
    // Only a path that goes below a bucket is split: "photos/2024/a.jpg" gives the fs
    // "child:photos", the path "2024/a.jpg" and the bucket "photos". A bare "photos" stays
    // relative to the root.
    if (slash != std::string::npos && slash + 1 < p.size()) {
      std::string bucket = p.substr(0, slash);
      std::string rest = p.substr(slash + 1);
      std::string child = childSection(root->section);
      auto r = open(ctx, child + ":" + bucket, root->section, root->type);
      if (r) return Located{*r, rest, bucket};
      if (!isFileAnswer(r.error())) return r.error();
      Remote fileRemote = *root;  // the library opened the bucket's remote all the same
      fileRemote.fs = child + ":" + bucket;
      return Located{fileRemote, rest, bucket};
    }
  }
  return Located{*root, p, ""};
}

// Splits the path like locate but without asking the library, and a bare bucket is split off too:
// "photos" gives the bucket's fs with an empty path. The path must already have been through
// clean.
ListPlace listPlace(const Remote& root, const std::string& cleanPath) {
  if (!root.features.bucketBased || cleanPath.empty()) return ListPlace{root.fs, cleanPath, ""};
  auto slash = cleanPath.find('/');
  std::string bucket = cleanPath.substr(0, slash);
  return ListPlace{root.fs + bucket, slash == std::string::npos ? "" : cleanPath.substr(slash + 1),
                   bucket};
}

// Opens the folder itself as the root of the fs, where locate keeps the path apart. For this
// computer "/srv/data" becomes ":local:/srv/data".
Result<Remote> dirFs(const Context& ctx, const std::string& id, const std::string& path) {
  auto sec = section(ctx, id);
  if (!sec) return sec.error();
  std::string p = clean(path);
  bool local = *sec == kLocalSection;
  std::string type = local ? "local" : sectionType(*sec);
  std::string fs =
      local ? ":local:/" + p : childSection(*sec) + ":" + (type == "local" ? "/" : "") + p;
  auto r = open(ctx, fs, *sec, type);
  if (!r && isFileAnswer(r.error())) return err(path + " is a file, not a folder");
  return r;
}

bool keepsMacFiles(const std::string& id) {
  if (id == kLocalId) return true;
  auto sec = section(Context::background(), id);
  // If the connection can't be resolved the files count as kept, so no filter is added on a guess.
  if (!sec) return true;
  std::string type = sectionType(*sec);
  return type == "local" || type == "sftp" || type == "smb";
}

bool isMacOnly(const std::string& path) {
  // Slashes at the end are ignored, so "a/.DS_Store/" counts; a path of slashes alone has no name
  // and doesn't.
  size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return false;
  std::string p = path.substr(0, end + 1);
  auto slash = p.rfind('/');
  return (slash == std::string::npos ? p : p.substr(slash + 1)) == ".DS_Store";
}

Result<Json> macFilesFilter(const Context& ctx, const std::string& destination,
                            const std::vector<std::string>& include,
                            const std::vector<std::string>& exclude) {
  bool keeps = keepsMacFiles(destination);
  // A null result means that no filter is needed, and withFilter then leaves the parameters alone.
  if (keeps && include.empty() && exclude.empty()) return Json();
  Json rules = Json::array();
  if (!keeps) rules.push_back("- .DS_Store");
  for (const auto& r : include) rules.push_back("+ " + r);
  for (const auto& r : exclude) rules.push_back("- " + r);
  if (!include.empty()) rules.push_back("- **");
  Json filter = Json{{"FilterRule", rules}};
  // Listing an empty in-memory remote makes the library parse the rules, so a bad pattern is
  // reported before any real transfer starts.
  auto tried = library::Rclone::shared().call(
      ctx, "operations/list", withFilter(Json{{"fs", ":memory:"}, {"remote", ""}}, filter));
  if (!tried) {
    // A cancelled call says nothing about the rules, so it isn't reported as a filter error.
    if (tried.error().cancelled) return tried.error();
    return err("filters: " + tried.error().message);
  }
  return filter;
}

Json withFilter(Json params, const Json& filter) {
  if (!filter.is_null()) params["_filter"] = filter;
  return params;
}

void forgetOpenedRemotes() {
  Opened& o = opened();
  std::lock_guard<std::mutex> lk(o.mu);
  // The next open of each fs asks the library again.
  o.byFs.clear();
}

}  // namespace vfs::engine
