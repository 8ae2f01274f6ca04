/*
 * Reaches items whose listed name doesn't carry their stored bytes. For library calls, findOddItem
 * addresses the item through its parent folder and filter rules; oddFilter merges those rules with
 * others, and deleteOdd deletes by them. For direct file access, rawLocalPath recovers the stored
 * bytes by comparing listed names folder by folder.
 */
#include "engine/browse/oddnames.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "base/utf8.h"
#include "engine/browse/localnames.h"
#include "library/checkedcall.h"

namespace vfs::engine {

namespace {

std::string parentOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string lastOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string globEscape(std::string_view name) {
  std::string out;
  for (char c : name) {
    // strchr also finds the terminating NUL, so a NUL in the name has to be excluded explicitly.
    if (std::strchr("*?[]{}\\", c) && c != '\0') out += '\\';
    out += c;
  }
  return out;
}

Result<std::optional<OddItem>> findOddItem(const Context& ctx, const std::string& connection,
                                           const std::string& path) {
  std::string p = clean(path);
  // An empty optional is not a failure: it tells the caller that the path needs no special
  // handling.
  if (!hasReplacement(lastOf(p))) return std::optional<OddItem>();
  OddItem item;
  item.parent = parentOf(p);
  item.name = lastOf(p);
  if (hasReplacement(item.parent))
    return err(
        path +
        ": the folder holding it has a name that isn't valid UTF-8, which the storage library "
        "can't reach: rename or move that folder first");
  auto dir = dirFs(ctx, connection, item.parent);
  if (!dir) return dir.error();
  item.parentDir = *dir;
  // The leading "/" ties the pattern to the parent folder, so an item of the same name deeper down
  // doesn't match.
  std::string glob = "/" + globEscape(item.name);
  item.rules = Json::array({"+ " + glob, "+ " + glob + "/**", "- **"});
  auto listed = library::callChecked(
      ctx, "operations/list",
      {{"fs", dir->fs}, {"remote", ""}, {"_filter", {{"FilterRule", item.rules}}}});
  if (!listed) return listed.error();
  int found = 0;
  if (auto list = listed->find("list"); list != listed->end() && list->is_array()) {
    for (const auto& it : *list) {
      if (!it.is_object() || it.value("Path", std::string()) != item.name) continue;
      found++;
      item.isDir = it.value("IsDir", false);
    }
  }
  if (found == 0) return err(path + ": not found");
  // The rules would match all of these items at once, so acting on one could change the others.
  if (found > 1)
    return err(path + ": " + std::to_string(found) +
               " items of its folder have names that read the same (they aren't valid UTF-8), so "
               "the storage "
               "library can't tell them apart: rename them in the file manager");
  // The contents rule is needed only for a folder, and the kind isn't known until the listing
  // returns.
  if (!item.isDir) item.rules = Json::array({"+ " + glob, "- **"});
  return std::optional<OddItem>(std::move(item));
}

// The base's rules go first but without their "- **", which would exclude the item before its own
// rules were reached: ["- *.tmp", "- **"] and a file x give ["- *.tmp", "+ /x", "- **"].
Json oddFilter(const OddItem& item, const Json& base) {
  Json rules = Json::array();
  if (base.is_object())
    if (auto b = base.find("FilterRule"); b != base.end() && b->is_array())
      for (const auto& r : *b)
        if (r != "- **") rules.push_back(r);
  for (const auto& r : item.rules) rules.push_back(r);
  return Json{{"FilterRule", rules}};
}

// Both calls run on the parent folder, so the filter alone confines them to the item. Files go
// first, since rmdirs removes only empty folders; leaveRoot keeps the parent even if it ends up
// empty.
Status deleteOdd(const Context& ctx, const OddItem& item) {
  Json filter = oddFilter(item, Json());
  auto r = library::callChecked(ctx, "operations/delete",
                                {{"fs", item.parentDir.fs}, {"_filter", filter}});
  if (!r) return r.error();
  if (!item.isDir) return Status::success();
  auto d = library::callChecked(
      ctx, "operations/rmdirs",
      {{"fs", item.parentDir.fs}, {"remote", ""}, {"leaveRoot", true}, {"_filter", filter}});
  if (!d) return d.error();
  return Status::success();
}

Result<std::string> rawLocalPath(const std::string& path) {
  std::string p = clean(path);
  std::string raw;
  size_t at = 0;
  while (at <= p.size() && !p.empty()) {
    size_t slash = p.find('/', at);
    std::string seg = p.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    // Such a segment is appended without checking that it exists; a missing one shows up when the
    // path is used.
    if (!mayBeEncoded(seg)) {
      raw += "/" + seg;
    } else {
      std::string folder = raw.empty() ? "/" : raw;
      std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(folder.c_str()), ::closedir);
      if (!d)
        return err("/" + p + ": " +
                   (errno == ENOENT ? std::string("not found") : std::strerror(errno)));
      std::vector<std::string> matches;
      while (dirent* e = ::readdir(d.get()))
        if (listedName(e->d_name) == seg) matches.push_back(e->d_name);
      if (matches.empty()) return err("/" + p + ": not found");
      if (matches.size() > 1)
        return err("/" + p + ": " + std::to_string(matches.size()) +
                   " items of one folder have names that read the same (they aren't valid UTF-8)");
      raw += "/" + matches[0];
    }
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  // An empty path skips the loop and means the root.
  return raw.empty() ? std::string("/") : raw;
}

}  // namespace vfs::engine
