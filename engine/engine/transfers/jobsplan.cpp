// The plan of a job: what a run would add, update and delete. The library can't report the
// decisions of a dry run, so the plan compares two filtered recursive listings with the library's
// own rule for whether a file needs transferring.
#include "engine/transfers/jobsplan.h"

#include <algorithm>
#include <map>

#include "engine/connections/resolve.h"
#include "engine/transfers/jobs.h"
#include "library/rclone.h"

namespace vfs::engine {

namespace {

// The library gives this precision to remotes that keep no modification times (100 years).
constexpr int64_t kModTimeNotSupported = int64_t(100) * 365 * 24 * 3600 * 1000000000;

// Goes by the text of the message, so listFiles must keep this phrase when it strips the library's
// wrapper. planJob relies on it to tell a destination not yet created from a real failure.
bool isNotFound(const Error& e) {
  return e.message.find("directory not found") != std::string::npos;
}

// The hash type the library compares two remotes by: the first of its own order that both have.
std::string commonHash(const Remote& a, const Remote& b) {
  auto has = [](const Remote& r, const std::string& h) {
    return std::find(r.hashes.begin(), r.hashes.end(), h) != r.hashes.end();
  };
  for (const char* h : {"md5", "sha1", "whirlpool", "crc32", "sha256"})
    if (has(a, h) && has(b, h)) return h;
  // Types outside the fixed order are tried in the order a lists them. "none" is skipped because
  // it stands for no hash at all.
  for (const auto& h : a.hashes)
    if (h != "none" && has(b, h)) return h;
  // Empty means that the two ends can't be compared by content; planJob passes that on as
  // hashKnown = false.
  return "";
}

// Fields that are missing or of the wrong type keep the defaults of FileState, so a sparse listing
// entry gives unknown values and no error.
FileState stateOf(const Json& item, const std::string& hashType) {
  FileState f;
  if (auto s = item.find("Size"); s != item.end() && s->is_number_integer())
    f.size = s->get<int64_t>();
  if (auto m = item.find("ModTime"); m != item.end() && m->is_string()) {
    if (auto t = parseRFC3339(m->get<std::string>())) {
      f.modTime = *t;
      f.hasModTime = true;
    }
  }
  if (!hashType.empty())
    if (auto h = item.find("Hashes"); h != item.end() && h->is_object())
      if (auto v = h->find(hashType); v != h->end() && v->is_string())
        f.hash = v->get<std::string>();
  return f;
}

// Every file under the remote's root that the filter lets through, by path.
Result<std::map<std::string, Json>> listFiles(const Context& ctx, const Remote& r,
                                              const Json& filter, const std::string& hashType) {
  // Only files are listed, so folders that a run would create or remove don't appear in the plan.
  Json opt{{"recurse", true}, {"filesOnly", true}};
  if (!hashType.empty()) {
    // Asked for only on demand, since a remote may have to read whole files to work out their
    // hashes.
    opt["showHash"] = true;
    opt["hashTypes"] = Json::array({hashType});
  }
  auto listed = library::Rclone::shared().call(
      ctx, "operations/list", withFilter(Json{{"fs", r.fs}, {"remote", ""}, {"opt", opt}}, filter));
  // The cancelled flag is carried over so that planJob can return a cancellation without blaming
  // one end for it.
  if (!listed)
    return Error{library::stripWrapper(listed.error().message), listed.error().cancelled};
  std::map<std::string, Json> files;
  if (auto l = listed->find("list"); l != listed->end() && l->is_array())
    for (auto& item : *l) {
      std::string path = item.is_object() ? item.value("Path", "") : "";
      if (!path.empty()) files[path] = std::move(item);
    }
  return files;
}

// The hash of one file, asked for on its own (only files whose times differ need it).
std::string hashOf(const Context& ctx, const Remote& r, const std::string& path,
                   const std::string& hashType) {
  // Any failure gives "", which needsTransfer reads as an unknown hash: the plan then shows an
  // update instead of failing as a whole.
  auto st = library::Rclone::shared().call(
      ctx, "operations/stat",
      {{"fs", r.fs},
       {"remote", path},
       {"opt", {{"showHash", true}, {"hashTypes", Json::array({hashType})}}}});
  if (!st) return "";
  auto item = st->find("item");
  if (item == st->end() || !item->is_object()) return "";
  return stateOf(*item, hashType).hash;
}

}  // namespace

// The counters are raised before the cap is checked, so the totals stay complete when the list is
// cut. Bytes cover adds and updates only, and an unknown size of -1 adds 0.
void Plan::record(Change c) {
  if (c.action == "error") {
    errors++;
  } else if (c.action == "delete") {
    deletes++;
  } else {
    (c.action == "update" ? updates : adds)++;
    bytes += std::max<int64_t>(c.size, 0);
  }
  // Set only when a change is really dropped: a plan of exactly kMaxChanges entries is full but
  // not truncated.
  if (changes.size() >= kMaxChanges) {
    truncated = true;
    return;
  }
  changes.push_back(std::move(c));
}

Json toJson(const Change& c) {
  Json j = Json::object();
  j["action"] = c.action;
  j["path"] = c.path;
  j["size"] = c.size;
  if (!c.error.empty()) j["error"] = c.error;
  return j;
}

Json toJson(const Plan& p) {
  Json changes = Json::array();
  for (const auto& c : p.changes) changes.push_back(toJson(c));
  Json j = Json::object();
  j["changes"] = std::move(changes);
  j["truncated"] = p.truncated;
  j["adds"] = p.adds;
  j["updates"] = p.updates;
  j["deletes"] = p.deletes;
  j["errors"] = p.errors;
  j["bytes"] = p.bytes;
  return j;
}

bool needsTransfer(const FileState& src, const FileState& dst, bool checksum, bool modTimeSupported,
                   std::chrono::nanoseconds window, bool hashKnown) {
  // A negative size is unknown and decides nothing; the comparison then falls to hashes or times.
  if (src.size >= 0 && dst.size >= 0 && src.size != dst.size) return true;
  bool hashesKnown = hashKnown && !src.hash.empty() && !dst.hash.empty();
  // With no usable hash on both sides, files not told apart by size count as equal here, whatever
  // their times.
  if (checksum) return hashesKnown && src.hash != dst.hash;
  if (!modTimeSupported) return false;
  if (src.hasModTime && dst.hasModTime) {
    auto dt = dst.modTime - src.modTime;
    // The bounds are exclusive: with a window of 1 s, a difference of 0.9 s is no change and one
    // of exactly 1 s is. The timesDiffer test in planJob uses the same bounds and must stay in
    // step.
    if (dt < window && dt > -window) return false;
  }
  // Times differ: equal hashes only mean the time gets set; without hashes the file is sent.
  return !hashesKnown || src.hash != dst.hash;
}

// Uses the same ends and filter as runMode, lists both sides, then walks the source for adds and
// updates and, for a sync, the destination for deletes. Nothing is changed on either side.
Result<Plan> planJob(const Context& ctx, const store::Job& job) {
  auto ends = jobEnds(ctx, job);
  if (!ends) return ends.error();
  const Json* filter = &ends->filter;
  const Remote* src = &ends->src;
  const Remote* dst = &ends->dst;

  std::string hashType = commonHash(*src, *dst);
  // Only a checksum job needs the hash of every file. Otherwise the listings stay cheap and hashOf
  // fetches the few that matter.
  std::string listedHash = job.checksum ? hashType : "";
  auto from = listFiles(ctx, *src, *filter, listedHash);
  if (!from) return from.error().cancelled ? from.error() : from.error().wrap("source");
  auto to = listFiles(ctx, *dst, *filter, listedHash);
  std::map<std::string, Json> none;
  // A missing destination folder is no failure: it counts as empty, so every source file becomes
  // an add. A missing source does fail.
  if (!to && (to.error().cancelled || !isNotFound(to.error())))
    return to.error().cancelled ? to.error() : to.error().wrap("destination");
  const auto& dstFiles = to ? *to : none;

  // The coarser of the two precisions sets the window: 1 ns against 1 s gives 1 s. The floor of 1
  // matters, because with a window of 0 even equal times would count as different.
  int64_t precision = std::max<int64_t>({1, src->precisionNs, dst->precisionNs});
  bool modTimes =
      src->precisionNs < kModTimeNotSupported && dst->precisionNs < kModTimeNotSupported;
  std::chrono::nanoseconds window(precision);

  Plan plan;
  for (const auto& [path, item] : *from) {
    // Checked for each file, since the loop may make two library calls per file.
    if (ctx.cancelled()) return cancelledError();
    FileState s = stateOf(item, listedHash);
    auto other = dstFiles.find(path);
    if (other == dstFiles.end()) {
      plan.record({"add", path, s.size, ""});
      continue;
    }
    FileState d = stateOf(other->second, listedHash);
    bool timesDiffer = !s.hasModTime || !d.hasModTime ||
                       (d.modTime - s.modTime >= window || s.modTime - d.modTime >= window);
    // Hashes are fetched only where they can change the answer. Different sizes already mean an
    // update, and times within the window already mean none.
    if (!job.checksum && modTimes && timesDiffer && !hashType.empty() &&
        (s.size < 0 || d.size < 0 || s.size == d.size)) {
      s.hash = hashOf(ctx, *src, path, hashType);
      d.hash = hashOf(ctx, *dst, path, hashType);
    }
    if (needsTransfer(s, d, job.checksum, modTimes, window, !hashType.empty()))
      plan.record({"update", path, s.size, ""});
  }
  // Copy and move leave files found only at the destination alone.
  if (job.mode == "sync") {
    for (const auto& [path, item] : dstFiles) {
      if (from->count(path)) continue;
      plan.record({"delete", path, stateOf(item, "").size, ""});
    }
  }
  return plan;
}

}  // namespace vfs::engine
