/*
 * Edits rclone.conf through one guarded path. update and deleteRemote prepare an edit function and
 * hand it to change, which checks the file's state and version token, makes the first backup, runs
 * the edit on a copy and saves it before the overlay adopts it. The reference helpers at the top
 * read remote names out of option values; usedBy builds on them to find dependents, and a rename
 * uses them to keep other remotes pointing at the right name.
 */
#include "rcfg/edit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "rcfg/internal.h"
#include "rcfg/library.h"
#include "rcfg/storage.h"
#include "store/connections.h"

namespace vfs::rcfg {

namespace {

std::vector<std::string> words(const std::string& value) {
  std::vector<std::string> out;
  std::string w;
  for (char c : value) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      if (!w.empty()) out.push_back(std::move(w));
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) out.push_back(std::move(w));
  return out;
}

// Splits "label=rest" when the label holds no ":"; label is "" otherwise.
std::pair<std::string, std::string> splitLabel(const std::string& word) {
  // The label keeps its "=", so label + rest always gives the word back. "c=a:z" becomes {"c=",
  // "a:z"}, while "a:b=c" stays whole because its "=" comes after a colon.
  auto eq = word.find('=');
  if (eq == std::string::npos) return {"", word};
  std::string label = word.substr(0, eq);
  if (label.find(':') != std::string::npos) return {"", word};
  return {word.substr(0, eq + 1), word.substr(eq + 1)};
}

// The remote a reference names, or "".
std::string referenced(const std::string& rest) {
  auto colon = rest.find(':');
  if (colon == std::string::npos || colon == 0 || rest[0] == '/') return "";
  return rest.substr(0, colon);
}

// What can stand in rclone.conf as an option name, and as a value, without changing its lines.
bool writableKey(const std::string& k) {
  // A line break or "=" inside an option name could end the line early or shift where the value
  // starts, so only a small set of ASCII characters passes.
  if (k.empty()) return false;
  for (char c : k) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
              c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}
bool writableValue(const std::string& v) { return v.find_first_of("\r\n") == std::string::npos; }

}  // namespace

std::vector<std::string> references(const std::string& value) {
  std::vector<std::string> out;
  for (const auto& w : words(value)) {
    std::string name = referenced(splitLabel(w).second);
    if (!name.empty()) out.push_back(name);
  }
  return out;
}

std::string mapRefs(const std::string& value,
                    const std::function<std::optional<std::string>(const std::string&)>& rename) {
  std::string out;
  for (const auto& w : words(value)) {
    auto [label, rest] = splitLabel(w);
    std::string name = referenced(rest);
    if (!name.empty())
      if (auto to = rename(name)) rest = *to + rest.substr(name.size());
    if (!out.empty()) out += ' ';
    out += label + rest;
  }
  return out;
}

std::string rewriteRefs(const std::string& value, const std::string& oldName,
                        const std::string& newName) {
  return mapRefs(value, [&](const std::string& n) -> std::optional<std::string> {
    // The whole name must match, so renaming a leaves "ab:x" and "b2:y" alone.
    if (n == oldName) return newName;
    return std::nullopt;
  });
}

Error editingOff() {
  return err(
      "editing rclone.conf is turned off; turn it on in VantrelFS settings, or import the remote "
      "into "
      "VantrelFS to edit it there");
}

Error inUseError(const std::string& name, const std::vector<std::string>& usedBy) {
  std::string users;
  for (const auto& u : usedBy) users += (users.empty() ? "" : ", ") + u;
  return err(name + " is used by " + users + "; delete those too, or change them first");
}

std::string version() { return detail::versionOf(configPath()); }

Status writable() {
  std::string state = rcloneConfState();
  if (state == "ok") return Status::success();
  if (state == "missing") return err("there's no rclone.conf at " + configPath());
  if (state == "encrypted") return err("rclone.conf is encrypted; edit it with `rclone config`");
  return err("rclone.conf can't be read: " + state);
}

Result<std::map<std::string, std::string>> remoteValues(const std::string& name) {
  VFS_TRY(writable());
  auto s = detail::current();
  std::shared_lock<std::shared_mutex> lk(s->mu);
  if (!s->file.data.has(name)) return err("no remote " + store::quote(name) + " in rclone.conf");
  return s->file.data.values(name);
}

std::map<std::string, std::vector<std::string>> usedBy() {
  std::map<std::string, std::vector<std::string>> out;
  auto s = detail::current();
  // Without an overlay, or with a file that didn't load cleanly, the answer is an empty map and
  // not an error.
  if (!s) return out;
  std::shared_lock<std::shared_mutex> lk(s->mu);
  if (!s->fileState.empty()) return out;
  for (const auto& section : s->file.data.sections()) {
    for (const auto& key : s->file.data.keys(section)) {
      if (!isReferenceKey(key)) continue;
      for (const auto& name : references(s->file.data.get(section, key).value_or(""))) {
        // A remote that names itself doesn't count as a user, or it could not be deleted without
        // cascade.
        if (name == section) continue;
        auto& list = out[name];
        // A section may name the same remote several times, as in "a:x a:y", but is listed once.
        // The key need not be a section of the file, since a reference can name a remote that
        // isn't there.
        if (std::find(list.begin(), list.end(), section) == list.end()) list.push_back(section);
      }
    }
  }
  for (auto& [name, list] : out) std::sort(list.begin(), list.end());
  return out;
}

Status backupOnce() {
  std::string path = configPath();
  std::string backup = path + ".vantrelfs-backup";
  struct stat st {};
  // lstat doesn't follow links, so even a dangling symlink at the backup path counts as an
  // existing backup.
  if (::lstat(backup.c_str(), &st) == 0) return Status::success();
  int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return err("open " + path + ": " + std::strerror(errno));
  // O_EXCL makes creation fail if another process made the file after the check above, so an
  // existing backup is never overwritten.
  int out = ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    std::string e = "create " + backup + ": " + std::strerror(errno);
    ::close(in);
    return err(e);
  }
  auto fail = [&](const std::string& what) {
    // The message is built before the closes and the unlink, which may change errno. Removing the
    // partial copy matters because a later call would take it for the finished backup.
    std::string e = what + " " + backup + ": " + std::strerror(errno);
    ::close(in);
    ::close(out);
    ::unlink(backup.c_str());
    return err(e);
  };
  // The mode given to open is reduced by the umask; this sets exactly 0600.
  if (::fchmod(out, 0600) != 0) return fail("chmod");
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("read for");
    if (n == 0) break;
    // write may accept fewer bytes than asked, so the rest of the block is sent from where it
    // stopped.
    for (ssize_t off = 0; off < n;) {
      ssize_t w = ::write(out, buf + off, static_cast<size_t>(n - off));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return fail("write");
      off += w;
    }
  }
  ::close(in);
  if (::close(out) != 0) return err("close " + backup + ": " + std::strerror(errno));
  return Status::success();
}

Status change(const std::string& version, const std::vector<std::string>&,
              const std::function<Status(ConfFile&)>& edit) {
  VFS_TRY(writable());
  // The parameter hides the function of the same name, hence the qualified call. The check comes
  // before the backup, so a stale token leaves no backup behind.
  if (!version.empty() && version != rcfg::version()) return err(kChangedOutside);
  Status b = backupOnce();
  if (!b) return b.error().wrap("back up rclone.conf");
  auto s = detail::current();
  Status st;
  {
    std::unique_lock<std::shared_mutex> lk(s->mu);
    // The edit works on a copy, and the overlay takes it over only after a successful save. A
    // failure halfway through an edit or in the save therefore leaves s->file as it was.
    ConfFileStore edited = s->file;
    st = edit(edited.data);
    if (st) st = edited.save();
    if (st) s->file = std::move(edited);
  }
  // The lock is released by now. That is required, because a load takes loadMu and syncChild takes
  // the mirror's lock, and both come before Storage::mu in the lock order.
  if (!st) {
    (void)reload();  // the overlay again holds what is on disk
    return st;
  }
  // The child gets the changed sections; the remotes it opened from them are dropped.
  detail::syncChild();
  return Status::success();
}

Status update(const std::string& version, const std::string& name, const std::string& newName,
              const std::map<std::string, std::string>& values,
              const std::vector<std::string>& deleteKeys) {
  std::string target = newName.empty() ? name : newName;
  // Only a new name is checked, so a remote already in the file under an unusual name can still
  // have its values edited.
  if (target != name) VFS_TRY(checkRemoteName(target));
  // Values are checked before change is called, so a refused one touches neither the file nor the
  // backup.
  for (const auto& [k, v] : values) {
    if (!writableKey(k))
      return err("option name " + store::quote(k) + " can't be written to rclone.conf");
    if (!writableValue(v)) return err("the value of " + k + " can't hold a line break");
  }
  return change(version, {name, target}, [&](ConfFile& f) -> Status {
    if (!f.has(name)) return err("no remote " + store::quote(name) + " in rclone.conf");
    if (target != name) {
      // Tested before anything is renamed, so two sections never end up merged under one name.
      if (f.has(target)) return err("a remote named " + store::quote(target) + " already exists");
      f.renameSection(name, target);
      // The renamed section is visited too, so a remote that names itself follows its own rename.
      for (const auto& section : f.sections()) {
        for (const auto& key : f.keys(section)) {
          if (!isReferenceKey(key)) continue;
          std::string old = f.get(section, key).value_or("");
          std::string now = rewriteRefs(old, name, target);
          if (now != old) f.set(section, key, now);
        }
      }
    }
    // These go to target, because a rename has already moved the section by this point. Deletions
    // run after the sets, so a key present in both ends up removed.
    for (const auto& [k, v] : values)
      if (k != "type") f.set(target, k, v);
    for (const auto& k : deleteKeys)
      if (k != "type") f.remove(target, k);
    return Status::success();
  });
}

Result<std::vector<std::string>> deleteRemote(const std::string& version, const std::string& name,
                                              bool cascade) {
  auto used = usedBy();
  std::vector<std::string> names = {name};
  auto users = used.find(name);
  if (users != used.end() && !users->second.empty()) {
    if (!cascade) return inUseError(name, users->second);
    // Remotes already queued are remembered, so a cycle of references ends and a remote reached by
    // two routes is deleted once. If b uses a and c uses b, deleting a yields a, b, c.
    std::set<std::string> seen = {name};
    std::deque<std::string> queue = {name};
    while (!queue.empty()) {
      std::string next = queue.front();
      queue.pop_front();
      auto it = used.find(next);
      if (it == used.end()) continue;
      for (const auto& u : it->second) {
        if (!seen.insert(u).second) continue;
        names.push_back(u);
        queue.push_back(u);
      }
    }
  }
  Status st = change(version, names, [&](ConfFile& f) -> Status {
    if (!f.has(name)) return err("no remote " + store::quote(name) + " in rclone.conf");
    // All the sections go in one edit and one save, so the file on disk never shows a remote whose
    // target was deleted without it.
    for (const auto& n : names) f.removeSection(n);
    return Status::success();
  });
  if (!st) return st.error();
  return names;
}

}  // namespace vfs::rcfg
