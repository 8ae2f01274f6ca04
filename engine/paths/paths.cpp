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

std::string join(const std::string& a, const std::string& b) {
  if (a.empty()) return cleanFilePath(b);
  if (b.empty()) return cleanFilePath(a);
  return cleanFilePath(a + "/" + b);
}

std::string Home() { return env("HOME"); }

std::string Root() {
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
    if (::mkdir(cur.c_str(), mode) != 0 && errno != EEXIST)
      return err("mkdir " + cur + ": " + std::strerror(errno));
    cur += '/';
    i = j + 1;
  }
  struct stat st {};
  if (::stat(clean.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return err("mkdir " + clean + ": not a directory");
  return Status::Ok();
}

Result<std::string> Ensure() {
  std::string root = Root();
  auto s = mkdirAll(root, 0700);
  if (!s) return s.error();
  return root;
}

std::string Connections() { return join(Root(), "connections.json"); }
std::string Jobs() { return join(Root(), "jobs.json"); }
std::string History() { return join(Root(), "history"); }
std::string Lock() { return join(Root(), ".lock"); }
std::string Settings() { return join(Root(), "settings.json"); }
std::string Transfers() { return join(Root(), "transfers.json"); }
std::string Partials() { return join(Root(), "partials"); }
std::string Uploads() { return join(Root(), "uploads"); }

std::string CacheRoot() {
  std::string c = env("VANTRELFS_CACHE");
  if (!c.empty()) return c;
  return join(baseFolder("XDG_CACHE_HOME", ".cache"), "VantrelFS");
}

}  // namespace vfs::paths
