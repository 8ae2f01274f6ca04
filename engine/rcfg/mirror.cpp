// The mirror of the overlay's sections in the library child's in-memory configuration.
#include <atomic>
#include <chrono>
#include <thread>
#include <mutex>
#include <set>

#include "base/log.h"
#include "library/http.h"
#include "library/rclone.h"
#include "rcfg/edit.h"
#include "rcfg/internal.h"
#include "rcfg/library.h"
#include "rcfg/storage.h"

namespace vfs::rcfg {

using detail::Desired;
using detail::Values;

namespace {

using Call = std::function<Result<Json>(const std::string& method, const Json& params)>;

struct Entry {
  std::string child;  // the section's name in the child
  Values values;      // what was pushed (or will be) under that name
  Values baseline;    // what the child held right after the push: later differences are write-backs
  bool pushed = false;  // the current child has it
  bool failed = false;  // the child refused it; not tried again until the values change
};

struct Mirror {
  std::mutex mu;
  pid_t pid = 0;                         // the child that `pushed` refers to
  std::map<std::string, Entry> entries;  // by the engine's section name
  uint64_t generation = 0;
  std::atomic<uint64_t> epoch{0};
};

Mirror& mirror() {
  static Mirror* m = new Mirror();
  return *m;
}

// "vnt@3f9a" -> "vnt_3f9a_<n>": characters the child refuses become "_".
std::string derive(const std::string& name, uint64_t n) {
  std::string out;
  for (char c : name) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
              c == '-' || c == '.';
    out += ok ? c : '_';
  }
  return out + "_" + std::to_string(n);
}

// Own sections may name other own sections ("vnt@a:bucket"): the child knows them by its names.
Values rewriteOwn(const Values& v, const std::map<std::string, std::string>& names) {
  Values out = v;
  for (auto& [key, value] : out) {
    if (!isReferenceKey(key)) continue;
    bool any = false;
    for (const auto& r : references(value))
      if (names.count(r)) any = true;
    if (!any) continue;
    value = mapRefs(value, [&](const std::string& r) -> std::optional<std::string> {
      auto it = names.find(r);
      if (it == names.end()) return std::nullopt;
      return it->second;
    });
  }
  return out;
}

Values valuesOf(const Json& section) {
  Values v;
  for (auto it = section.begin(); it != section.end(); ++it)
    v[it.key()] = it->is_string() ? it->get<std::string>() : it->dump();
  return v;
}

Json pushParams(const std::string& child, const Values& v) {
  Json params = Json::object();
  for (const auto& [k, val] : v)
    if (k != "type") params[k] = val;
  auto type = v.find("type");
  Json opt = {{"nonInteractive", true}, {"noObscure", true}};
  return Json{{"name", child},
              {"type", type == v.end() ? "" : type->second},
              {"parameters", params},
              {"opt", opt}};
}

// Brings the mirror's entries (and, with call, the child) in line with the desired sections.
// Called with the mirror's lock held.
void reconcile(Mirror& m, const std::vector<Desired>& desired, const Call* call) {
  std::set<std::string> fileNames;
  for (const auto& d : desired)
    if (!d.own) fileNames.insert(d.name);
  std::set<std::string> taken(fileNames);
  for (const auto& [name, e] : m.entries) taken.insert(e.child);
  auto fresh = [&](const std::string& name) {
    std::string c;
    do c = derive(name, ++m.generation);
    while (taken.count(c));
    taken.insert(c);
    return c;
  };

  // Names: an own section keeps its child name while its values stay as they were; a changed
  // one moves to a new name. Renaming one may change the values of those that name it.
  // A remote of rclone.conf whose name this library refuses (written by a newer rclone, say)
  // gets a derived name like the engine's own sections.
  auto derived = [](const Desired& d) { return d.own || !checkRemoteName(d.name).ok(); };
  std::map<std::string, std::string> names;
  for (const auto& d : desired) {
    auto it = m.entries.find(d.name);
    names[d.name] = !derived(d) ? d.name : it != m.entries.end() ? it->second.child : fresh(d.name);
  }
  std::map<std::string, Values> want;
  std::set<std::string> renamed;
  for (;;) {
    std::map<std::string, std::string> ownNames;
    for (const auto& d : desired)
      if (derived(d)) ownNames[d.name] = names[d.name];
    for (const auto& d : desired) want[d.name] = rewriteOwn(d.values, ownNames);
    bool again = false;
    for (const auto& d : desired) {
      if (!derived(d) || renamed.count(d.name)) continue;
      auto it = m.entries.find(d.name);
      if (it == m.entries.end() || it->second.child != names[d.name] ||
          it->second.values == want[d.name])
        continue;
      names[d.name] = fresh(d.name);
      renamed.insert(d.name);
      again = true;
    }
    if (!again) break;
  }

  std::map<std::string, Entry> next;
  std::vector<std::string> stale;  // child names to delete
  bool dropCache = false;
  for (const auto& d : desired) {
    Entry e{names[d.name], want[d.name], want[d.name], false, false};
    auto it = m.entries.find(d.name);
    if (it != m.entries.end()) {
      const Entry& old = it->second;
      if (old.child == e.child && old.values == e.values) {
        e.baseline = old.baseline;
        e.pushed = old.pushed;
        e.failed = old.failed;
      } else {
        if (old.pushed && old.child != e.child) stale.push_back(old.child);
        if (old.pushed && !d.own) dropCache = true;
      }
    }
    next[d.name] = std::move(e);
  }
  for (const auto& [name, old] : m.entries) {
    if (next.count(name) || !old.pushed) continue;
    stale.push_back(old.child);
    if (!isConn(name)) dropCache = true;
  }

  if (call) {
    for (auto& [name, e] : next) {
      if (e.pushed || e.failed) continue;
      if (e.values.find("type") == e.values.end()) {
        e.failed = true;  // the library can't open a section without a type either
        continue;
      }
      auto r = (*call)("config/create", pushParams(e.child, e.values));
      e.pushed = r.ok();
      e.failed = !r.ok();
      if (!e.pushed) continue;
      // A backend's own configuration step may add or change values while it is created.
      auto held = (*call)("config/get", Json{{"name", e.child}});
      if (held && held->is_object() && !held->empty()) e.baseline = valuesOf(*held);
    }
    for (const auto& c : stale) (void)(*call)("config/delete", Json{{"name", c}});
    if (dropCache) {
      (void)(*call)("fscache/clear", Json::object());
      m.epoch++;
    }
  } else if (dropCache) {
    m.epoch++;
  }
  m.entries = std::move(next);
}

std::vector<Desired> desiredNow() {
  auto s = detail::installedOnly();
  if (!s) return {};
  return detail::snapshot(*s);
}

Call endpointCall(const library::Endpoint& ep) {
  return [ep](const std::string& method, const Json& params) -> Result<Json> {
    auto reply = library::postJson(Context::background(), ep.url + method, ep.user, ep.pass,
                                   dumpCompact(params));
    if (!reply) return reply.error();
    if (reply->status != 200) return err("storage library: HTTP " + std::to_string(reply->status));
    auto body = parseJson(reply->body);
    if (!body) return body.error();
    return *body;
  };
}

// A running child's address, without starting one.
std::optional<library::Endpoint> runningChild() {
  auto& lib = library::Rclone::shared();
  if (lib.pid() <= 0) return std::nullopt;
  auto ep = lib.endpoint();
  if (!ep) return std::nullopt;
  return *ep;
}

}  // namespace

namespace detail {

void syncChild() {
  auto ep = runningChild();  // before the mirror's lock: a start runs the hook, which takes it
  Mirror& m = mirror();
  std::lock_guard<std::mutex> lk(m.mu);
  auto desired = desiredNow();
  bool push = ep && (m.pid == ep->pid || m.pid == 0);
  if (push && m.pid == 0) {
    m.pid = ep->pid;
    for (auto& [name, e] : m.entries) e.pushed = e.failed = false;
  }
  if (push) {
    Call call = endpointCall(*ep);
    reconcile(m, desired, &call);
  } else {
    reconcile(m, desired, nullptr);
  }
}

void registerChildHook() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Values the library writes back while it works (a refreshed token) are stored within
    // seconds, whoever did the work; callers that know they just worked collect at once.
    std::thread([] {
      for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(15));
        auto s = installedOnly();
        if (!s || !runningChild()) continue;
        std::unique_lock<std::mutex> loading(s->loadMu, std::try_to_lock);
        if (!loading.owns_lock() || !s->loaded) continue;  // never the one that starts a load
        loading.unlock();
        (void)collectWriteBacks(Context::background());
      }
    }).detach();
    library::Rclone::shared().onStart([](const library::Rclone::RawCall& raw, pid_t child) {
      Mirror& m = mirror();
      std::lock_guard<std::mutex> lk(m.mu);
      m.pid = child;
      for (auto& [name, e] : m.entries) e.pushed = e.failed = false;
      Call call = raw;
      reconcile(m, desiredNow(), &call);
    });
  });
}

}  // namespace detail

std::string childName(const std::string& section) {
  (void)detail::current();  // the first use loads the overlay
  Mirror& m = mirror();
  std::lock_guard<std::mutex> lk(m.mu);
  auto it = m.entries.find(section);
  return it == m.entries.end() ? std::string() : it->second.child;
}

uint64_t cacheEpoch() { return mirror().epoch.load(); }

Status collectWriteBacks(const Context& ctx) {
  auto s = detail::current();
  if (!s) return Status::success();
  auto ep = runningChild();
  if (!ep) return Status::success();
  auto reply = library::postJson(ctx, ep->url + "config/dump", ep->user, ep->pass, "{}");
  if (!reply) return reply.error();
  auto dump = parseJson(reply->body);
  if (!dump || !dump->is_object()) return err("storage library: config/dump sent no configuration");

  struct Change {
    std::string section, key;
    std::optional<std::string> value;  // nullopt: the key went away
  };
  std::vector<Change> changes;
  std::vector<std::function<void()>> persist;
  bool fileChanged = false;
  {
    Mirror& m = mirror();
    std::lock_guard<std::mutex> lk(m.mu);
    if (m.pid != ep->pid) return Status::success();
    for (auto& [name, e] : m.entries) {
      if (!e.pushed) continue;
      auto d = dump->find(e.child);
      if (d == dump->end() || !d->is_object()) continue;
      Values now = valuesOf(*d);
      for (const auto& [k, v] : now) {
        if (k == "type" || isReferenceKey(k)) continue;
        auto old = e.baseline.find(k);
        if (old == e.baseline.end() || old->second != v) changes.push_back(Change{name, k, v});
      }
      for (const auto& [k, v] : e.baseline)
        if (k != "type" && !isReferenceKey(k) && !now.count(k))
          changes.push_back(Change{name, k, std::nullopt});
      e.baseline = now;
      for (const auto& c : changes)
        if (c.section == name) {
          if (c.value)
            e.values[c.key] = *c.value;
          else
            e.values.erase(c.key);
        }
    }
    // The overlay takes the values while the mirror still holds them as pushed, so a sync in
    // between never pushes the old values back.
    for (const auto& c : changes) {
      if (!isConn(c.section)) fileChanged = true;
      if (c.value) {
        persist.push_back(detail::setInMemory(*s, c.section, c.key, *c.value));
      } else {
        (void)detail::deleteKeyIn(*s, c.section, c.key);
      }
    }
  }
  for (auto& p : persist) p();
  if (fileChanged) {
    // rclone.conf gets the values the way the library itself saves a refreshed token.
    Status st = backupOnce();
    if (st) st = save();
    if (!st) {
      for (const auto& c : changes)
        if (!isConn(c.section))
          logError("save " + c.key + " for " + c.section + ": " + st.error().message);
    }
  }
  return Status::success();
}

}  // namespace vfs::rcfg
