/*
 * Builds the list of every browsable connection and handles saving, deleting and trying out the
 * ones kept here. A save merges the form, the preset's fixed values and the secrets into one set,
 * lets the registered hooks change or refuse it, stores it and then reloads the rclone
 * configuration so that the library can use the result. A test gathers its values in much the same
 * way but stores nothing: it opens the remote on the fly and lists it under a time limit. The
 * hooks are the only state kept here, shared by all threads behind a mutex.
 */
#include "engine/connections/registry.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <optional>
#include <set>
#include <mutex>
#include <thread>

#include "base/strings.h"
#include "engine/connections/onthefly.h"
#include "engine/connections/rcloneremotes.h"
#include "engine/connections/resolve.h"
#include "engine/connections/urllogin.h"
#include "library/rclone.h"
#include "paths/paths.h"
#include "rcfg/edit.h"
#include "rcfg/library.h"
#include "rcfg/storage.h"
#include "store/files.h"
#include "store/secrets.h"

namespace vfs::engine {

namespace {

// Runs fn with a context that also ends after the given time; its cancellation then reads
// "no answer within <n> seconds".
template <class Fn>
auto withinSeconds(const Context& ctx, int seconds, Fn&& fn) -> decltype(fn(ctx)) {
  // The timer cancels this child only, so the caller's own context stays usable after a timeout.
  Context limited = ctx.child();
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  std::thread timer([&, limited] {
    std::unique_lock<std::mutex> lk(mu);
    // The predicate covers a fn that finishes before the wait begins, when the notification would
    // be missed. The wait is false only if the time ran out with done still unset.
    if (!cv.wait_for(lk, std::chrono::seconds(seconds), [&] { return done; })) limited.cancel();
  });
  auto r = fn(limited);
  {
    std::lock_guard<std::mutex> lk(mu);
    done = true;
  }
  cv.notify_all();
  // The thread uses mu, cv and done by reference, so it has to end before they go out of scope.
  timer.join();
  // A cancellation that came from the caller keeps its own error; only one caused by the timer is
  // reworded.
  if (!r.ok() && r.error().cancelled && !ctx.cancelled())
    return err("no answer within " + std::to_string(seconds) + " seconds");
  return r;
}

ConnectionItem localItem() {
  ConnectionItem c;
  c.id = kLocalId;
  c.name = "This Computer";
  c.source = "local";
  c.backend = "local";
  c.root = userHome("/");
  c.supported = true;
  return c;
}

ConnectionItem savedItem(const store::Connection& s) {
  ConnectionItem c;
  c.id = s.id;
  c.name = s.name;
  c.source = "vantrelfs";
  c.preset = s.preset;
  c.backend = s.backend;
  c.options = s.options;
  // These are the names of the secrets, not their values, which are read one by one through
  // store::secret.
  if (s.secrets) c.secrets = *s.secrets;
  c.root = s.root;
  c.supported = supported(s.backend);
  auto admin = s.options.find("garage_admin_url");
  if (admin != s.options.end() && !admin->second.empty()) c.admin = "garage";
  return c;
}

struct Hooks {
  std::mutex mu;
  std::vector<FormHooks> hooks;  // lowest order first
};

Hooks& formHooks() {
  static Hooks* h = new Hooks();  // never destroyed: a save may run while the process exits
  return *h;
}

// Returns a copy, so the hooks run without the mutex held and a slow one doesn't block
// registration.
std::vector<FormHooks> allFormHooks() {
  auto& h = formHooks();
  std::lock_guard lock(h.mu);
  return h.hooks;
}

}  // namespace

bool addFormHooks(FormHooks hooks) {
  auto& h = formHooks();
  std::lock_guard lock(h.mu);
  // upper_bound puts a new entry behind those of equal order: adding a second 0 to orders 0 and 5
  // gives 0, 0 (new), 5, so ties run in the order they were added.
  auto at = std::upper_bound(h.hooks.begin(), h.hooks.end(), hooks.order,
                             [](int order, const FormHooks& other) { return order < other.order; });
  h.hooks.insert(at, std::move(hooks));
  return true;
}

void decode(Decoder& d, SaveRequest& r) {
  d.get("id", r.id)
      .get("name", r.name)
      .get("preset", r.preset)
      .get("backend", r.backend)
      .get("root", r.root);
  d.get("values", r.values)
      .get("clearSecrets", r.clearSecrets)
      .get("copySecretsFrom", r.copySecretsFrom);
}

void decode(Decoder& d, TestRequest& r) {
  // The cast picks the SaveRequest overload; without it this function would call itself.
  decode(d, static_cast<SaveRequest&>(r));
  d.get("connection", r.connection).get("rcloneRemote", r.rcloneRemote);
}

Result<ConnectionList> connections() {
  // Reloading first makes the remotes, their users and the file's state below reflect rclone.conf
  // as it is now.
  VFS_TRY(rcfg::reload());
  auto saved = store::connections();
  if (!saved) return saved.error();
  ConnectionList list;
  list.rcloneConf = rcfg::rcloneConfState();
  list.rclonePath = rcloneConfPath();
  list.rcloneVersion = rcfg::version();
  list.rcloneEditing = store::loadSettings().editRcloneConf;

  list.connections.push_back(localItem());
  for (const auto& kind : connectionKinds())
    if (kind.listing)
      for (auto& c : kind.listing(Context::background())) list.connections.push_back(std::move(c));
  for (const auto& c : *saved) list.connections.push_back(savedItem(c));
  auto usedBy = rcfg::usedBy();
  for (const auto& r : rcfg::rcloneRemotes())
    list.connections.push_back(rcloneItem(r.name, r.type, usedBy));
  return list;
}

namespace {
// Declared ahead because saveConnection uses it before its definition further down.
void honourPathStyle(const std::string& backend, std::map<std::string, std::string>& values);
}  // namespace

Result<store::Connection> saveConnection(const SaveRequest& req) {
  auto lib = libraryBackends(Context::background());
  if (!lib) return lib.error();
  std::string backend;
  std::map<std::string, std::string> fixed;
  if (auto preset = presetFor(*lib, req.preset)) {
    for (const auto& f : preset->fields) {
      // An empty required secret is let through, since on an edit an empty secret means "keep the
      // stored one".
      if (!f.required || f.kind == "secret") continue;
      auto v = req.values.find(f.key);
      if (v == req.values.end() || trim(v->second).empty()) return err(f.label + " is required");
    }
    backend = preset->backend;
    fixed = preset->fixed;
  } else {
    if (req.preset != "custom") return err("unknown connection type " + store::quote(req.preset));
    backend = req.backend;
  }
  if (!supported(backend))
    return err("backend " + store::quote(backend) + " isn't available in VantrelFS");

  auto secretKeys = secretOptionKeys(*lib, backend, req.preset);
  std::map<std::string, std::string> options, secrets;
  for (const auto& [key, value] : req.values) {
    // The type follows from the backend chosen above, so a form can't set it as an option.
    if (key == "type") continue;
    // Secrets are kept exactly as typed, spaces included, and an empty one is left out, which
    // means unchanged. Options are trimmed, and since they are built afresh on each save, an empty
    // or absent one disappears from the connection.
    if (secretKeys.count(key)) {
      if (!value.empty()) secrets[key] = value;
    } else if (std::string v = trim(value); !v.empty()) {
      options[key] = v;
    }
  }
  // Fixed values go in after the form's so that they win, and before honourPathStyle, which reads
  // the provider that may be among them.
  for (const auto& [key, value] : fixed) options[key] = value;
  honourPathStyle(backend, options);
  // Only a new connection copies secrets, and a secret typed into the form wins over the copied
  // one. A source that can't be found is passed over without an error.
  if (req.id.empty() && !req.copySecretsFrom.empty()) {
    if (auto from = store::getConnection(req.copySecretsFrom); from && from->secrets) {
      for (const auto& key : *from->secrets) {
        if (secrets.count(key)) continue;
        if (auto v = store::secret(from->id, key)) secrets[key] = *v;
      }
    }
  }
  // An empty value tells the store to remove the secret. This comes after the copying, so clearing
  // a key wins over a typed or copied value.
  for (const auto& key : req.clearSecrets) secrets[key] = "";
  if (backend == "webdav") {
    // A password in the address joins the other secrets; the address is kept without it.
    std::optional<std::string> storedPass;
    // The stored password is fetched only for an existing connection whose address contains "@";
    // otherwise moveUrlPassword gets an empty optional.
    if (!req.id.empty() && options.count("url") && options["url"].find('@') != std::string::npos)
      if (auto v = store::secret(req.id, "pass")) storedPass = *v;
    VFS_TRY(moveUrlPassword(options, secrets, storedPass));
  }
  // The hooks see the merged values, and a refusal returns before anything is written.
  for (const auto& hooks : allFormHooks())
    if (hooks.beforeSave) VFS_TRY(hooks.beforeSave(req, options, secrets));

  store::Connection c;
  c.id = req.id;
  c.name = trim(req.name);
  c.preset = req.preset;
  c.backend = backend;
  c.options = options;
  c.root = trim(req.root);
  // An id without a stored connection fails here instead of creating one under that id.
  if (!req.id.empty()) {
    auto old = store::getConnection(req.id);
    if (!old) return old.error();
    c.secrets = old->secrets;  // secrets the form left empty stay
  }
  auto stored = store::saveConnection(c, secrets);
  if (!stored) return stored.error();
  // The library learns of the connection's section through this reload, so the connection can be
  // opened right after the save.
  VFS_TRY(rcfg::reload());
  return stored;
}

Status deleteConnection(const std::string& id) {
  // Refuses by the form of the id alone. Any other id goes to the store, which answers for those
  // it doesn't know.
  if (id == kLocalId || id.rfind(kRclonePrefix, 0) == 0)
    return err("only connections saved in VantrelFS can be deleted here");
  VFS_TRY(store::deleteConnection(id));
  return rcfg::reload();
}

namespace {

// The storage library addresses the buckets of these providers as <bucket>.<endpoint> whatever
// force_path_style says; path-style addressing with them takes the provider "Other".
void honourPathStyle(const std::string& backend, std::map<std::string, std::string>& values) {
  if (backend != "s3") return;
  auto style = values.find("force_path_style");
  auto endpoint = values.find("endpoint");
  auto provider = values.find("provider");
  // Nothing changes unless path style is "true", an endpoint is given and a provider is set. With
  // those, "Wasabi" becomes "Other" while "Cloudflare", which isn't in the set, stays.
  if (style == values.end() || style->second != "true" || endpoint == values.end() ||
      trim(endpoint->second).empty() || provider == values.end())
    return;
  static const std::set<std::string> virtualOnly = {
      "AWS",      "Alibaba",  "DigitalOcean", "Dreamhost",  "HuaweiOBS", "LyveCloud", "Netease",
      "RackCorp", "Scaleway", "Storj",        "TencentCOS", "Wasabi",    "Qiniu"};
  if (virtualOnly.count(provider->second)) provider->second = "Other";
}

// An SFTP form whose known-hosts file doesn't exist: the library would only say it couldn't parse
// the file; say what to do instead.
Status knownHostsPresent(const std::string& backend,
                         const std::map<std::string, std::string>& values) {
  if (backend != "sftp") return Status::success();
  auto file = values.find("known_hosts_file");
  if (file == values.end() || trim(file->second).empty()) return Status::success();
  std::string path = trim(file->second);
  // The existence check below doesn't expand "~" itself. With the home /home/u,
  // "~/.ssh/known_hosts" becomes /home/u/.ssh/known_hosts, and the message shows that full path.
  if (path.rfind("~/", 0) == 0 && !paths::home().empty())
    path = paths::join(paths::home(), path.substr(2));
  // With an error code, exists reports a failure here instead of throwing.
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return Status::success();
  return err("no known hosts file at " + path +
             ": connect once with ssh, or clear the field to skip the host key check");
}

}  // namespace

Status testConnection(const Context& ctx, const TestRequest& req) {
  if (!req.connection.empty()) {
    // A saved connection is tried as its unchanged form would be: the same values, the same
    // steps (the first bucket opened too), the same words for a failure.
    auto c = store::getConnection(req.connection);
    if (!c) return c.error();
    // Values are left out because the nested call reads them from the store by id. Its connection
    // field stays empty, so the recursion ends after one level.
    TestRequest asSaved;
    asSaved.id = c->id;
    asSaved.preset = c->preset;
    asSaved.backend = c->backend;
    asSaved.root = c->root;
    return testConnection(ctx, asSaved);
  }
  auto lib = libraryBackends(ctx);
  if (!lib) return lib.error();

  std::map<std::string, std::string> values, fixed;
  std::string backend, presetId = req.preset;
  bool fromRemote = !req.rcloneRemote.empty();
  if (fromRemote) {
    auto remote = rcloneTestValues(req.rcloneRemote);
    if (!remote) return remote.error();
    values = remote->values;
    backend = remote->type;
    // The preset is matched against the remote's raw values where they can be read, else against
    // the test values.
    auto raw = rcfg::remoteValues(req.rcloneRemote);
    presetId = presetForRemote(backend, raw ? *raw : values);
  } else {
    // An edited connection starts from its stored options and secrets. If it can't be found, the
    // form's values stand alone.
    if (kindOf(req.id) == IdKind::Saved && !req.id.empty()) {
      if (auto c = store::getConnection(req.id)) {
        values = c->options;
        if (c->secrets)
          for (const auto& key : *c->secrets)
            if (auto v = store::secret(c->id, key)) values[key] = *v;
      }
    }
    if (auto preset = presetFor(*lib, req.preset)) {
      backend = preset->backend;
      fixed = preset->fixed;
    } else {
      backend = req.backend;
    }
  }
  auto secretKeys = secretOptionKeys(*lib, backend, presetId);
  // Lays the form over the starting values. An empty option removes the stored one, but an empty
  // secret keeps it: with port 22 and a password stored, a form with both empty drops the port and
  // still logs in with the password.
  for (const auto& [key, value] : req.values) {
    if (!value.empty())
      values[key] = value;
    else if (!secretKeys.count(key))
      values.erase(key);
  }
  for (const auto& key : req.clearSecrets) values.erase(key);

  for (const auto& hooks : allFormHooks()) {
    if (!hooks.beforeTest) continue;
    // The first hook that returns a status ends the test, and the later ones don't run.
    if (auto settled = hooks.beforeTest(ctx, req, values)) return *settled;
  }
  // Fixed values go in last, so neither the form nor a hook can override them.
  if (!fromRemote)
    for (const auto& [key, value] : fixed) values[key] = value;
  values.erase("type");
  honourPathStyle(backend, values);
  // Checked before the remote is opened, so that this message comes ahead of the library's.
  VFS_TRY(knownHostsPresent(backend, values));

  auto fs = onTheFly(ctx, backend, values);
  if (!fs) return fs.error();
  std::string root = clean(req.root);
  std::string remote = *fs + root;
  // The 20 seconds cover all the calls below together, not each one.
  return withinSeconds(ctx, 20, [&](const Context& limited) -> Status {
    auto& lib = library::Rclone::shared();
    // A test reports the first failure: the library would try a refused login again for ~10 s.
    Json once = {{"LowLevelRetries", 1}};
    auto opened = lib.call(limited, "operations/fsinfo", Json{{"fs", remote}, {"_config", once}});
    std::string listFs = remote;
    if (!opened) {
      // A root that names a file isn't a failure: "docs/a.txt" lists "docs", and "a.txt" lists the
      // top of the remote.
      if (opened.error().message != "is a file not a directory") return opened.error();
      auto slash = root.rfind('/');
      listFs =
          *fs + (slash == std::string::npos ? "" : root.substr(0, slash));  // the file's folder
    }
    // Opening the remote doesn't prove that it can be listed, which is what a successful test
    // promises.
    auto listed = lib.call(limited, "operations/list",
                           Json{{"fs", listFs}, {"remote", ""}, {"_config", once}});
    if (!listed) return listed.error();
    // A list of buckets can come from a server whose buckets can't be reached (virtual-host
    // addressing where no name leads to them): open the first bucket too.
    const Json* items = listed->contains("list") ? &(*listed)["list"] : nullptr;
    // An answer without a list array counts as nothing to check further.
    if (!items || !items->is_array()) return Status::success();
    // Entries that aren't buckets are skipped, so an ordinary folder passes at once. Only the
    // first bucket is opened, to keep the test short.
    for (const Json& item : *items) {
      if (!item.is_object() || !item.value("IsBucket", false)) continue;
      std::string bucket = item.value("Path", std::string());
      auto inside = lib.call(limited, "operations/list",
                             Json{{"fs", listFs}, {"remote", bucket}, {"_config", once}});
      if (!inside) return inside.error().wrap("can't open the bucket " + store::quote(bucket));
      break;
    }
    return Status::success();
  });
}

}  // namespace vfs::engine
