/*
 * Answers lookups of named sections from memory, where saved connections, sibling sections and the
 * remotes of rclone.conf lie side by side in one installed Storage. install only puts an empty
 * Storage in place; the first call that goes through current() loads it, and the load ends by
 * bringing the library child in line through syncChild. loadMu lets one load run at a time and is
 * taken before mu, which guards the contents. syncChild reads those contents itself, so it must be
 * called with mu free. A write-back changes memory under mu first and reaches the connection store
 * after the lock is released.
 */
#include "rcfg/storage.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/log.h"
#include "rcfg/internal.h"
#include "rcfg/library.h"
#include "rcfg/obscure.h"
#include "store/secrets.h"

// The spawned rclone gets the engine's own environment, so variables that choose its configuration
// path count there too.
extern char** environ;

namespace vfs::rcfg {

using detail::Storage;
using detail::Values;

namespace {

// Guards only the pointer below; the contents of a Storage have their own locks.
std::mutex installMu;
// Shared ownership keeps a Storage alive for a caller still working with it when install replaces
// it.
std::shared_ptr<Storage> installed;

bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
bool isSaved(const std::string& name) { return startsWith(name, "vnt@"); }
bool isExtra(const std::string& name) { return startsWith(name, "vantrel@"); }

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The last line that `rclone config file` prints: the library's own choice of rclone.conf.
std::string libraryDefaultPath() {
  // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 puts on descriptor 1
  // doesn't carry the flag and stays open there.
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return "";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  const char* argv[] = {"rclone", "config", "file", nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "rclone", &fa, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  // The parent's write end had to be closed first, or the read loop would never see the end of the
  // output.
  std::string text;
  if (rc == 0) {
    char buf[4096];
    ssize_t n;
    // The output is drained before waitpid, so the child can't block on a full pipe while the
    // parent waits for it.
    while ((n = ::read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) text.append(buf, static_cast<size_t>(n));
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text.clear();
  }
  ::close(out[0]);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // A heading line followed by "/home/u/rclone.conf" gives that path; a last line that isn't an
  // absolute path counts as no answer.
  auto nl = text.rfind('\n');
  std::string last = nl == std::string::npos ? text : text.substr(nl + 1);
  return !last.empty() && last[0] == '/' ? last : "";
}

std::string fallbackPath() {
  std::string xdg = env("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the XDG specification asks, and HOME is used
  // instead.
  if (!xdg.empty() && xdg[0] == '/') return xdg + "/rclone/rclone.conf";
  std::string home = env("HOME");
  if (home.empty()) return "";
  return home + "/.config/rclone/rclone.conf";
}

// Reads until the text reaches 1 MiB, which the last read may overshoot by less than one buffer. A
// file that can't be opened gives "", so the caller finds no encryption marker and goes on to the
// real load, which reports the problem.
std::string readHead(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string text;
  char buf[4096];
  ssize_t n;
  while (text.size() < (1u << 20) &&
         ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)))
    if (n > 0) text.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return text;
}

// A secret in the form the library keeps it. Obscuring draws a fresh IV, so the value already in
// the section is kept when it stands for the same password: an unchanged connection stays
// unchanged for the library.
Result<std::string> libraryForm(const std::string& backend, const std::string& key,
                                const std::string& secret, const Values* previous) {
  if (!isPasswordOption(backend, key)) return secret;
  // An old value that can't be revealed, or that stands for another password, falls through to a
  // fresh obscuring.
  if (previous) {
    auto it = previous->find(key);
    if (it != previous->end()) {
      auto old = reveal(it->second);
      if (old && *old == secret) return it->second;
    }
  }
  return obscure(secret);
}

// Inside a Storage the empty state means a loaded file; callers outside see "ok".
std::string fileStateText(const std::string& state) { return state.empty() ? "ok" : state; }

}  // namespace

// ------------------------------------------------------------------------------------------------

bool isReferenceKey(const std::string& key) {
  // The mirror rewrites the engine's own section names in these values for the child and skips
  // these keys when it collects changes, so derived names don't come back into the overlay.
  return key == "remote" || key == "remotes" || key == "upstreams";
}

bool isEngineOnlyKey(const std::string& key) {
  return key == "cloudflare_api_token" || key == "keys_from_token" || key == "garage_admin_url" ||
         key == "garage_admin_token";
}

bool isConn(const std::string& name) { return isSaved(name) || isExtra(name); }

namespace detail {

// Never starts a load, which makes it the right call for the mirror: it runs while loadLocked
// still holds loadMu, and current() would lock that mutex a second time.
std::shared_ptr<Storage> installedOnly() {
  std::lock_guard<std::mutex> lk(installMu);
  return installed;
}

std::shared_ptr<Storage> current() {
  auto s = installedOnly();
  if (!s) return s;
  // Held through the whole first load, so callers that arrive together wait for one load instead
  // of each starting their own.
  std::lock_guard<std::mutex> serial(s->loadMu);
  if (!s->loaded) (void)s->loadLocked();  // a failed first load leaves the overlay empty
  return s;
}

Status Storage::load() {
  std::lock_guard<std::mutex> serial(loadMu);
  return loadLocked();
}

// The caller must hold loadMu.
Status Storage::loadLocked() {
  // Set before anything can fail: a failed load isn't repeated at every lookup, only when reload
  // asks for it.
  loaded = true;
  auto list = store::connections();
  if (!list) return list.error();

  std::map<std::string, Values> previous;
  std::string path;
  {
    // Only the copies are made under mu. The slow work below runs without it, and readers keep
    // getting the old contents meanwhile.
    std::shared_lock<std::shared_mutex> lk(mu);
    previous = values;
    path = configPath;
  }
  // A path found here is stored in configPath, so later loads don't run rclone again to ask for
  // it.
  if (path.empty()) {
    path = libraryDefaultPath();
    if (path.empty()) path = fallbackPath();
  }

  std::map<std::string, store::Connection> newConns;
  std::map<std::string, Values> newValues;
  for (const auto& c : *list) {
    std::string name = c.sectionName();
    Values v;
    v["type"] = c.backend;
    for (const auto& [key, value] : c.options)
      if (!isEngineOnlyKey(key)) v[key] = value;
    auto prev = previous.find(name);
    if (c.secrets) {
      for (const auto& key : *c.secrets) {
        if (isEngineOnlyKey(key)) continue;
        auto secret = store::secret(c.id, key);
        // A secret that can't be read costs the section that one key; the rest of the connection
        // still loads.
        if (!secret) {
          logError("connection " + c.name + ": " + key + ": " + secret.error().message);
          continue;
        }
        auto form =
            libraryForm(c.backend, key, *secret, prev == previous.end() ? nullptr : &prev->second);
        if (!form) {
          logError("connection " + c.name + ": " + key + ": " + form.error().message);
          continue;
        }
        v[key] = *form;
      }
    }
    // Values are filed by section name, connections by id; setInMemory gets from one to the other
    // by cutting off "vnt@".
    newValues[name] = std::move(v);
    newConns[c.id] = c;
  }

  ConfFileStore file;
  file.path = path;
  std::string state;
  std::string pass = env("RCLONE_CONFIG_PASS");
  if (path.empty()) {
    state = "missing";
  } else if (pass.empty() && hasEncryptedMarker(readHead(path))) {
    // Without a password the load isn't even tried. With RCLONE_CONFIG_PASS set, an encrypted file
    // goes to file.load below.
    state = "encrypted";
  } else {
    std::string why;
    switch (file.load(pass, &why)) {
      case ConfFileStore::LoadResult::Ok:
        break;
      case ConfFileStore::LoadResult::NotFound:
        state = "missing";
        break;
      case ConfFileStore::LoadResult::Failed:
        state = why;
        break;
    }
    // Whatever a failed load left behind is replaced by an empty configuration.
    if (!state.empty()) file.data = ConfFile();
  }

  {
    // Everything is replaced in one step, so a reader sees the old set or the new one, never a
    // mixture. s.extra is left alone: sibling sections have no stored source and must survive a
    // reload.
    std::unique_lock<std::shared_mutex> lk(mu);
    configPath = path;
    conns = std::move(newConns);
    values = std::move(newValues);
    this->file = std::move(file);
    fileState = state;
  }
  // Runs after mu is released, because the mirror takes its own lock first and then mu to make a
  // snapshot.
  syncChild();
  return Status::success();
}

// Copies every section for the mirror. The flag is false for remotes of rclone.conf, which keep
// their names in the child where possible, and true for the engine's own sections, which get
// derived ones.
std::vector<Desired> snapshot(Storage& s) {
  std::vector<Desired> out;
  std::shared_lock<std::shared_mutex> lk(s.mu);
  if (s.fileState.empty())
    for (const auto& name : s.file.data.sections())
      out.push_back(Desired{name, false, s.file.data.values(name)});
  for (const auto& [name, v] : s.values) out.push_back(Desired{name, true, v});
  for (const auto& [name, v] : s.extra) out.push_back(Desired{name, true, v});
  return out;
}

// A stamp that differs when the modification time or the size does: 2 s and 5 ns with 10 bytes
// gives "2000000005-10". A file that can't be examined gives "".
std::string versionOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return "";
  int64_t ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return std::to_string(ns) + "-" + std::to_string(static_cast<int64_t>(st.st_size));
}

// The in-memory half of a write-back; returns what must then be stored outside the lock.
std::function<void()> setInMemory(Storage& s, const std::string& name, const std::string& key,
                                  const std::string& value) {
  std::unique_lock<std::shared_mutex> lk(s.mu);
  if (isExtra(name)) {
    auto it = s.extra.find(name);
    // A sibling section that was never set is not created by a write-back.
    if (it != s.extra.end()) it->second[key] = value;
    return [] {};
  }
  if (isSaved(name)) {
    s.values[name][key] = value;
    // "vnt@3f9a" leads to the connection with id "3f9a". Without such a connection the value stays
    // in memory only.
    auto c = s.conns.find(name.substr(4));
    if (c == s.conns.end()) return [] {};
    // The returned function works on this copy, since conns may be replaced by a load once the
    // lock is gone.
    store::Connection conn = c->second;
    lk.unlock();
    return [conn, key, value] {
      bool secret = conn.secrets && std::find(conn.secrets->begin(), conn.secrets->end(), key) !=
                                        conn.secrets->end();
      Status st;
      if (secret) {
        // The keyring holds clear text, while the library hands back passwords in obscured form;
        // other secrets pass unchanged.
        std::string clear = value;
        if (isPasswordOption(conn.backend, key)) {
          auto r = reveal(value);
          clear = r ? *r : std::string();
        }
        st = store::setSecret(conn.id, key, clear);
      } else {
        st = store::setOption(conn.id, key, value);
      }
      if (!st) logError("save " + key + " for " + conn.name + ": " + st.error().message);
    };
  }
  // Reaches the disk only with the next save(); dropped when rclone.conf isn't loaded.
  if (s.fileState.empty()) s.file.data.set(name, key, value);
  return [] {};
}

// Changes memory only and tells whether a key was removed; for a remote of rclone.conf the removal
// is written by the next save().
bool deleteKeyIn(Storage& s, const std::string& name, const std::string& key) {
  std::unique_lock<std::shared_mutex> lk(s.mu);
  if (isConn(name)) {
    // Sibling sections are never among the saved ones: nothing to remove there.
    auto it = s.values.find(name);
    if (it == s.values.end()) return false;
    return it->second.erase(key) > 0;
  }
  if (!s.fileState.empty()) return false;
  return s.file.data.remove(name, key);
}

}  // namespace detail

using detail::current;

// ------------------------------------------------------------------------------------------------

void install(const std::string& configPath) {
  auto s = std::make_shared<Storage>();
  s->configPath = configPath;
  {
    std::lock_guard<std::mutex> lk(installMu);
    installed = s;
  }
  // Comes after the pointer is set, so the hook finds this overlay. Installing again doesn't
  // register a second hook.
  detail::registerChildHook();
}

Status reload() {
  // Going through current() here would load twice when the overlay hasn't been used yet.
  auto s = detail::installedOnly();
  if (!s) return Status::success();
  return s->load();
}

void setExtra(const std::string& name, const std::map<std::string, std::string>& values) {
  auto s = current();
  if (!s) return;
  bool changed;
  {
    std::unique_lock<std::shared_mutex> lk(s->mu);
    auto it = s->extra.find(name);
    // Compared before the assignment below overwrites the old values; equal values spare the child
    // a sync.
    changed = it == s->extra.end() || it->second != values;
    s->extra[name] = values;
  }
  if (changed) detail::syncChild();
}

std::string rcloneConfState() {
  auto s = current();
  if (!s) return "missing";
  std::shared_lock<std::shared_mutex> lk(s->mu);
  return fileStateText(s->fileState);
}

std::string configPath() {
  auto s = current();
  if (!s) return "";
  std::shared_lock<std::shared_mutex> lk(s->mu);
  return s->configPath;
}

std::vector<Remote> rcloneRemotes() {
  std::vector<Remote> out;
  auto s = current();
  if (!s) return out;
  std::shared_lock<std::shared_mutex> lk(s->mu);
  if (!s->fileState.empty()) return out;
  for (const auto& name : s->file.data.sections())
    out.push_back(Remote{name, s->file.data.get(name, "type").value_or("")});
  std::sort(out.begin(), out.end(),
            [](const Remote& a, const Remote& b) { return a.name < b.name; });
  return out;
}

std::vector<std::string> sectionList() {
  std::vector<std::string> out;
  auto s = current();
  if (!s) return out;
  std::shared_lock<std::shared_mutex> lk(s->mu);
  // File remotes come first, then saved connections, then sibling sections, the same order as in
  // snapshot.
  if (s->fileState.empty()) out = s->file.data.sections();
  for (const auto& [name, v] : s->values) out.push_back(name);
  for (const auto& [name, v] : s->extra) out.push_back(name);
  return out;
}

bool hasSection(const std::string& name) {
  auto s = current();
  if (!s) return false;
  std::shared_lock<std::shared_mutex> lk(s->mu);
  // The prefix alone picks the table, so a name starting with "vnt@" or "vantrel@" is never looked
  // up in rclone.conf.
  if (isSaved(name)) return s->values.count(name) > 0;
  if (isExtra(name)) return s->extra.count(name) > 0;
  return s->fileState.empty() && s->file.data.has(name);
}

std::vector<std::string> sectionKeys(const std::string& name) {
  std::vector<std::string> out;
  auto s = current();
  if (!s) return out;
  std::shared_lock<std::shared_mutex> lk(s->mu);
  if (isConn(name)) {
    const auto& table = isSaved(name) ? s->values : s->extra;
    auto it = table.find(name);
    if (it != table.end())
      for (const auto& [k, v] : it->second) out.push_back(k);
    return out;
  }
  if (s->fileState.empty()) out = s->file.data.keys(name);
  return out;
}

std::optional<std::string> getValue(const std::string& name, const std::string& key) {
  auto s = current();
  if (!s) return std::nullopt;
  std::shared_lock<std::shared_mutex> lk(s->mu);
  if (isConn(name)) {
    const auto& table = isSaved(name) ? s->values : s->extra;
    auto it = table.find(name);
    if (it == table.end()) return std::nullopt;
    auto v = it->second.find(key);
    if (v == it->second.end()) return std::nullopt;
    return v->second;
  }
  if (!s->fileState.empty()) return std::nullopt;
  return s->file.data.get(name, key);
}

void setValue(const std::string& name, const std::string& key, const std::string& value) {
  auto s = current();
  if (!s) return;
  auto persist = detail::setInMemory(*s, name, key, value);
  // setInMemory has released its lock by now, so a slow keyring doesn't hold up readers.
  persist();
}

bool deleteKey(const std::string& name, const std::string& key) {
  auto s = current();
  return s && detail::deleteKeyIn(*s, name, key);
}

void deleteSection(const std::string&) {}

Status save() {
  auto s = current();
  if (!s) return Status::success();
  // The exclusive lock keeps values from changing while the file is written.
  std::unique_lock<std::shared_mutex> lk(s->mu);
  if (!s->fileState.empty()) return Status::success();
  return s->file.save();
}

Result<std::string> serialise() {
  auto s = current();
  if (!s) return std::string();
  std::shared_lock<std::shared_mutex> lk(s->mu);
  // An unusable file gives an empty text as a success; rcloneConfState tells it apart from an
  // empty file.
  if (!s->fileState.empty()) return std::string();
  return s->file.text();
}

}  // namespace vfs::rcfg
