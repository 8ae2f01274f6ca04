/*
 * Carries the store's disk access: one lock file serialises changes between processes, and each
 * write goes to a temporary file that is renamed over the target, so a reader meets the old
 * content or the new, never a half. Reading takes no lock for that reason. A change that depends
 * on the current content must do both its read and its write inside one withLock action.
 */
#include "store/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "paths/paths.h"

namespace vfs::store {

namespace {
// Reads errno, so it must be called right after the failed call, before another can overwrite it.
Error sysError(const std::string& op, const std::string& path) {
  return err(op + " " + path + ": " + std::strerror(errno));
}

// "a/b.json" gives "a", "b.json" gives "." and "/b.json" gives "/".
std::string dirOf(const std::string& path) {
  auto pos = path.rfind('/');
  if (pos == std::string::npos) return ".";
  if (pos == 0) return "/";
  return path.substr(0, pos);
}

Status writeAll(int fd, const std::string& bytes, const std::string& path) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // A write may take fewer bytes than asked, so the loop continues from where it stopped; an
    // interrupted call is repeated.
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return sysError("write", path);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return Status::success();
}
}  // namespace

Status withLock(const std::function<Status()>& action) {
  auto root = paths::ensure();
  if (!root) return root.error();
  std::string lockPath = paths::lock();
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return sysError("open", lockPath);
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // The error is built before close, which could change errno.
    Error e = sysError("lock", lockPath);
    ::close(fd);
    return e;
  }
  Status s = action();
  ::flock(fd, LOCK_UN);
  ::close(fd);
  return s;
}

Status readJSON(const std::string& path, Json& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return Status::success();
    return sysError("open", path);
  }
  std::stringstream ss;
  ss << in.rdbuf();
  auto parsed = parseJson(ss.str());
  if (!parsed) return parsed.error();
  out = std::move(*parsed);
  return Status::success();
}

Status writeJSON(const std::string& path, const Json& value) {
  std::string bytes = dumpIndented(value) + "\n";
  std::string dir = dirOf(path);
  auto mk = paths::mkdirAll(dir, 0700);
  if (!mk) return mk;
  // The temporary file sits beside the target because rename can't cross file systems.
  std::string tmpl = dir + "/.tmp-XXXXXXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return sysError("create temp file in", dir);
  std::string tmp = name.data();
  Status s = writeAll(fd, bytes, tmp);
  if (s && ::fchmod(fd, 0600) != 0) s = sysError("chmod", tmp);
  // The descriptor is closed even after a failure, but a close error counts only if nothing failed
  // earlier, so the first cause is reported.
  if (::close(fd) != 0 && s) s = sysError("close", tmp);
  if (s && ::rename(tmp.c_str(), path.c_str()) != 0) s = sysError("rename", tmp);
  if (!s) ::unlink(tmp.c_str());
  return s;
}

Status writeFileAtomic(const std::string& path, const std::string& bytes) {
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return sysError("open", tmp);
  Status s = writeAll(fd, bytes, tmp);
  // The mode given to open applies just to a newly created file; this also covers a leftover one
  // that was reused.
  if (s && ::fchmod(fd, 0600) != 0) s = sysError("chmod", tmp);
  if (::close(fd) != 0 && s) s = sysError("close", tmp);
  if (s && ::rename(tmp.c_str(), path.c_str()) != 0) s = sysError("rename", tmp);
  if (!s) ::unlink(tmp.c_str());
  return s;
}

Json toJson(const Settings& s) {
  Json j = Json::object();
  j["editRcloneConf"] = s.editRcloneConf;
  j["noFastList"] = s.noFastList;
  return j;
}

void decode(Decoder& d, Settings& s) {
  d.get("editRcloneConf", s.editRcloneConf).get("noFastList", s.noFastList);
}

Settings loadSettings() {
  Settings s;
  Json j;
  if (!readJSON(paths::settings(), j) || !j.is_object()) return s;
  // Decoding into a second object keeps half-read values out of the result: one bad member gives
  // all defaults.
  Settings decoded;
  Decoder d(j);
  decode(d, decoded);
  return d.ok() ? decoded : Settings{};
}

Status saveSettings(const Settings& s) {
  return withLock([&] { return writeJSON(paths::settings(), toJson(s)); });
}

}  // namespace vfs::store
