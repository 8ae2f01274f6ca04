/*
 * Works out the engine's data and cache paths from environment variables, and creates folders on
 * request. The named files and folders hang off root(), which reads the environment again at each
 * call, so a changed variable takes effect at once. Joined paths go through cleanFilePath, which
 * works on the text alone; the disk is touched by mkdirAll, which ensure calls.
 */
#include "paths/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace vfs::paths {

namespace {
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string baseFolder(const char* xdgVar, const char* homeSuffix) {
  // A relative value counts as unset, and the home folder is used instead.
  std::string xdg = env(xdgVar);
  if (!xdg.empty() && xdg[0] == '/') return xdg;
  std::string home = env("HOME");
  if (home.empty()) {
    home = env("TMPDIR");
    if (home.empty()) home = "/tmp";
  }
  return join(home, homeSuffix);
}
}  // namespace

std::string cleanFilePath(const std::string& p) {
  if (p.empty()) return ".";
  bool abs = p[0] == '/';
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string seg = p.substr(i, j - i);
    if (seg.empty() || seg == ".") {
    } else if (seg == "..") {
      // ".." removes the last named part; with none left it is dropped after a leading slash and
      // kept otherwise. "a/../../b" gives "../b", while "/../b" gives "/b".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!abs) {
        parts.push_back("..");
      }
    } else {
      parts.push_back(seg);
    }
    i = j + 1;
  }
  std::string out = abs ? "/" : "";
  for (size_t k = 0; k < parts.size(); k++) {
    if (k) out += '/';
    out += parts[k];
  }
  if (out.empty()) return ".";
  return out;
}

// An absolute b doesn't replace a: join("/x", "/y") is "/x/y".
std::string join(const std::string& a, const std::string& b) {
  if (a.empty()) return cleanFilePath(b);
  if (b.empty()) return cleanFilePath(a);
  return cleanFilePath(a + "/" + b);
}

std::string home() { return env("HOME"); }

std::string root() {
  std::string root = env("VANTRELFS_ROOT");
  if (!root.empty()) return root;
  return join(baseFolder("XDG_DATA_HOME", ".local/share"), "VantrelFS");
}

Status mkdirAll(const std::string& path, unsigned mode) {
  std::string clean = cleanFilePath(path);
  std::string cur;
  size_t i = 0;
  if (!clean.empty() && clean[0] == '/') {
    cur = "/";
    i = 1;
  }
  while (i <= clean.size()) {
    size_t j = clean.find('/', i);
    if (j == std::string::npos) j = clean.size();
    cur += clean.substr(i, j - i);
    // Parents that exist are passed over with their mode untouched; new ones get mode less the
    // process's umask.
    if (::mkdir(cur.c_str(), mode) != 0 && errno != EEXIST)
      return err("mkdir " + cur + ": " + std::strerror(errno));
    cur += '/';
    i = j + 1;
  }
  // EEXIST also comes back when a plain file has the name, so the last part is checked here. stat
  // follows links, so a link to a folder passes.
  struct stat st {};
  if (::stat(clean.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return err("mkdir " + clean + ": not a directory");
  return Status::success();
}

Result<std::string> ensure() {
  std::string root = paths::root();
  auto s = mkdirAll(root, 0700);
  if (!s) return s.error();
  return root;
}

std::string connections() { return join(root(), "connections.json"); }
std::string jobs() { return join(root(), "jobs.json"); }
std::string history() { return join(root(), "history"); }
std::string lock() { return join(root(), ".lock"); }
std::string settings() { return join(root(), "settings.json"); }
std::string transfers() { return join(root(), "transfers.json"); }
std::string partials() { return join(root(), "partials"); }
std::string uploads() { return join(root(), "uploads"); }

std::string cacheRoot() {
  std::string c = env("VANTRELFS_CACHE");
  if (!c.empty()) return c;
  return join(baseFolder("XDG_CACHE_HOME", ".cache"), "VantrelFS");
}

}  // namespace vfs::paths
