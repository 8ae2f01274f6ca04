// Garage admin APIs of connections, "garage.call", the engine's own Garage key with its access to
// every bucket, and the library sections of the sibling applications' connections.
#include "engine/providers/garage.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

#include "base/jsonread.h"
#include "base/strings.h"
#include "engine/browse/listhooks.h"
#include "engine/connections/ids.h"
#include "engine/connections/registry.h"
#include "engine/providers/dodezazav.h"
#include "engine/providers/siblingtool.h"
#include "engine/providers/vantrel.h"
#include "rcfg/storage.h"
#include "store/connections.h"
#include "store/secrets.h"

namespace vfs::engine {

namespace {

// Sent as the name in CreateKey. Existing keys are looked up by their stored id and not by this
// name, so two connections to one cluster each get a key of this name. The error texts and the
// tests spell the name out themselves.
constexpr const char* kKeyName = "VantrelFS";
// The comparison in syncGarageAccess is strict: a sync 14 s old is skipped, one exactly 15 s old
// runs again.
constexpr auto kSyncEvery = std::chrono::seconds(15);
// One limit for a whole section build or save, shared by its admin calls through a single
// TimedContext. timedOut spells the 30 seconds out in its message, so the two must change
// together.
constexpr auto kBuildLimit = std::chrono::seconds(30);

// Only an answer that the key doesn't exist counts as an unknown key: an unreachable cluster or
// a refused call must not make a new key (and replace the stored one).
bool keyNotFound(const garage::Failure& f) {
  // Either sign is enough: the HTTP status or Garage's own error code.
  if (f.status == 404 || f.code == "NoSuchAccessKey") return true;
  // A failure without an HTTP status leaves only its text to go by, searched without regard to
  // case. Messages that begin with "garage admin: " don't count; a request that timed out reports
  // itself that way, and the key may well still exist.
  return f.status == 0 && toLower(f.message).find("key not found") != std::string::npos &&
         f.message.rfind("garage admin: ", 0) != 0;
}

// Steps shared by the key of a sibling connection and the key made on save: CreateKey, the
// secret when the answer lacks it, and the right to create buckets.
Result<GarageKey> createKey(const Context& ctx, GarageCaller& caller) {
  // Callers must store or use the returned key: each call here makes another key on the cluster,
  // even when one of the same name exists.
  auto made = caller.call(ctx, "CreateKey", {}, Json{{"name", kKeyName}});
  if (!made) return made.error().wrap("create VantrelFS's Garage key");
  GarageKey k{jsonText(*made, "accessKeyId"), jsonText(*made, "secretAccessKey")};
  if (k.id.empty()) return err("create VantrelFS's Garage key: the answer has no accessKeyId");
  // GetKeyInfo gives the secret only when showSecretKey is asked for, so the plain answer wouldn't
  // fill the gap. A key whose secret can't be learned is useless for S3, hence the error when it
  // is still empty afterwards.
  if (k.secret.empty()) {
    auto info =
        caller.call(ctx, "GetKeyInfo", {{"id", {k.id}}, {"showSecretKey", {"true"}}}, Json());
    if (!info) return info.error().error();
    k.secret = jsonText(*info, "secretAccessKey");
    if (k.secret.empty())
      return err("create VantrelFS's Garage key: Garage didn't show the key's secret");
  }
  (void)caller.call(ctx, "UpdateKey", {{"id", {k.id}}}, Json{{"allow", {{"createBucket", true}}}});
  return k;
}

// Process-wide record of when each connection id last finished a sync; mu guards the map. The
// steady clock keeps a change of the system time from stretching or cutting the window.
struct SyncTimes {
  std::mutex mu;
  std::map<std::string, std::chrono::steady_clock::time_point> last;
};
// The object is created on first use and never destroyed, so code that still runs during static
// destruction finds the mutex valid.
SyncTimes& syncTimes() {
  static SyncTimes* s = new SyncTimes();
  return *s;
}

// When store::secret gives no value the result is an empty string, so callers treat a missing
// secret and an empty one alike.
std::string secretOr(const std::string& id, const char* key) {
  auto v = store::secret(id, key);
  return v ? *v : std::string();
}

// A section build's failure after its own time limit passed.
Error timedOut(const Error& e, const TimedContext& tc) {
  // Once the limit has passed, the last step's own error would only tell which call happened to be
  // cut off, so the time limit is reported in its place.
  if (tc.expired()) return err("no answer within 30 seconds");
  return e;
}

// The admin API of a Vantrel service: a Garage's, from its configuration file; nullptr for others.
Result<std::unique_ptr<GarageCaller>> vantrelAdmin(const Context& ctx, const std::string& id) {
  auto s = vantrelService(ctx, id);
  if (!s) return s.error();
  // A null pointer inside a successful result means "no admin API", which garageCall and
  // vantrelSection turn into their own messages. An error is kept for failures.
  if (s->type != "garage") return std::unique_ptr<GarageCaller>();
  auto toml = readGarageToml(s->name);
  if (!toml) return toml.error().wrap("read Vantrel's Garage config");
  std::string token = (*toml)["admin.admin_token"];
  std::string tokenFile = (*toml)["admin.admin_token_file"];
  // A token written in the configuration wins; the token file is read only when that one is empty.
  if (token.empty() && !tokenFile.empty()) {
    std::ifstream in(tokenFile);
    if (!in)
      return err("read Garage's admin token: open " + tokenFile + ": " + std::strerror(errno));
    std::stringstream ss;
    ss << in.rdbuf();
    // A token file commonly ends with a newline, which would otherwise become part of the token
    // sent to Garage.
    token = trim(ss.str());
  }
  return garage::dial((*toml)["admin.api_bind_addr"], token);
}

}  // namespace

// These caches outlive a single test, and tests reuse ids such as "vantrel:g1". A sync time left
// behind would make the next test's sync return early without granting anything.
void forgetSiblingState() {
  forgetServices();
  forgetInstances();
  SyncTimes& times = syncTimes();
  std::lock_guard<std::mutex> lk(times.mu);
  times.last.clear();
}

// The address text may name several nodes separated by commas; when the first is down, a later one
// can answer.
Result<std::unique_ptr<GarageCaller>> dial(const std::string& addresses, const std::string& token) {
  return garage::dial(addresses, token);
}

// There are three outcomes to tell apart: an error, a null pointer for a connection without an
// admin API, and a usable caller. Callers must check the pointer before they use it.
Result<std::unique_ptr<GarageCaller>> garageAdmin(const Context& ctx, const std::string& id) {
  switch (kindOf(id)) {
    case IdKind::Provided: {
      auto kind = connectionKindOf(id);
      // A registered kind may come without an admin hook, which counts as having no admin API and
      // not as a failure.
      if (!kind || !kind->garageAdmin) return std::unique_ptr<GarageCaller>();
      return kind->garageAdmin(ctx, id);
    }
    case IdKind::Local:
    case IdKind::Rclone:
      return std::unique_ptr<GarageCaller>();
    case IdKind::Saved:
      break;
  }
  // An id that isn't stored fails here with the store's error, so an unknown connection reads
  // differently from one without an admin API.
  auto c = store::getConnection(id);
  if (!c) return c.error();
  auto url = c->options.find("garage_admin_url");
  if (url == c->options.end() || url->second.empty()) return std::unique_ptr<GarageCaller>();
  // The address is an ordinary option of the connection, while the token comes from the secret
  // store.
  return dial(url->second, secretOr(id, "garage_admin_token"));
}

void decode(Decoder& d, GarageCallRequest& r) {
  d.get("connection", r.connection)
      .get("endpoint", r.endpoint)
      .get("query", r.query)
      .raw("body", r.body);
}

Result<std::string> garageCall(const Context& ctx, const GarageCallRequest& req) {
  auto caller = garageAdmin(ctx, req.connection);
  if (!caller) return caller.error();
  if (!*caller) return err("this connection has no Garage admin API");
  garage::Query q;
  // garage::Query holds a list of values per name, but a request gives one string each, so {"id":
  // "abc"} becomes {"id": ["abc"]}.
  for (const auto& [k, v] : req.query) q[k] = {v};
  // A request without a body passes JSON null, the same value the calls without a body use
  // elsewhere here.
  Json body = req.body ? *req.body : Json();
  // callRaw hands over the answer's text, so it isn't parsed and written again on its way to the
  // client.
  auto answer = (*caller)->callRaw(ctx, req.endpoint, q, body);
  if (!answer) return answer.error().error();
  return std::move(*answer);
}

Result<GarageKey> garageKey(const Context& ctx, const std::string& id, GarageCaller& caller) {
  GarageKey stored{secretOr(id, "access_key_id"), secretOr(id, "secret_access_key")};
  // Both halves are needed: with the id or the secret missing, the stored pair can't sign S3
  // requests, and a new key is made without asking the cluster.
  if (!stored.id.empty() && !stored.secret.empty()) {
    auto known = caller.call(ctx, "GetKeyInfo", {{"id", {stored.id}}}, Json());
    // The check uses only the id, so it proves that the key exists on the cluster, not that the
    // stored secret belongs to it.
    if (known) return stored;
    if (!keyNotFound(known.error())) return known.error().error();
  }
  auto k = createKey(ctx, caller);
  if (!k) return k.error();
  // Both values replace the old pair under the connection's id. refreshGarageAccess later reads
  // the key id from the same place.
  VFS_TRY(store::setSecret(id, "access_key_id", k->id));
  VFS_TRY(store::setSecret(id, "secret_access_key", k->secret));
  return k;
}

// Compares the cluster's buckets with what the key can already do and sends calls only for the
// differences, so a repeated sync on an unchanged cluster normally costs two reads. The key must
// already exist, since GetKeyInfo fails otherwise.
Status syncGarageAccess(const Context& ctx, const std::string& id, GarageCaller& caller,
                        const std::string& keyId, bool forced) {
  SyncTimes& times = syncTimes();
  if (!forced) {
    // The lock covers the lookup and not the admin calls, so a slow cluster doesn't hold up the
    // syncs of other connections.
    std::lock_guard<std::mutex> lk(times.mu);
    auto it = times.last.find(id);
    if (it != times.last.end() && std::chrono::steady_clock::now() - it->second < kSyncEvery)
      return Status::success();
  }
  auto buckets = caller.call(ctx, "ListBuckets", {}, Json());
  if (!buckets) return buckets.error().error();
  auto key = caller.call(ctx, "GetKeyInfo", {{"id", {keyId}}}, Json());
  if (!key) return key.error().error();

  // The flags stand in the order read, write, owner, which the grant check below relies on. A
  // bucket the key has no entry for is absent from the map.
  std::map<std::string, std::array<bool, 3>> perms;
  // keyAliases holds the names this key already uses, aliasedBuckets the ids of buckets it has a
  // name for, and globalNames the cluster's global aliases.
  std::set<std::string> keyAliases, aliasedBuckets, globalNames;
  if (auto kb = key->find("buckets"); kb != key->end() && kb->is_array()) {
    for (const auto& b : *kb) {
      if (!b.is_object()) continue;
      std::string bid = jsonText(b, "id");
      Json p = b.value("permissions", Json::object());
      if (p.is_object())
        perms[bid] = {jsonFlag(p, "read"), jsonFlag(p, "write"), jsonFlag(p, "owner")};
      auto locals = jsonTexts(b, "localAliases");
      if (!locals.empty()) aliasedBuckets.insert(bid);
      keyAliases.insert(locals.begin(), locals.end());
    }
  }
  // An answer that isn't an array counts as no buckets, which leaves the loops nothing to do.
  Json list = buckets->is_array() ? *buckets : Json::array();
  // The global names are gathered in a pass of their own, because a bucket late in the list may
  // hold the very name an earlier one would get as a local alias.
  for (const auto& b : list)
    if (b.is_object())
      for (const auto& g : jsonTexts(b, "globalAliases")) globalNames.insert(g);

  for (const auto& b : list) {
    if (!b.is_object()) continue;
    std::string bid = jsonText(b, "id");
    auto p = perms.find(bid);
    // One missing right is enough: a key with read and write but no owner gets the full grant
    // again.
    if (p == perms.end() || !p->second[0] || !p->second[1] || !p->second[2]) {
      Json grant = {{"bucketId", bid},
                    {"accessKeyId", keyId},
                    {"permissions", {{"read", true}, {"write", true}, {"owner", true}}}};
      auto granted = caller.call(ctx, "AllowBucketKey", {}, grant);
      // A failed grant ends the sync before its time is recorded, so the next call tries again at
      // once.
      if (!granted) return granted.error().error();
    }
    // An alias is added only for a bucket with no global alias, no alias of our key and at least
    // one local alias of another key. Without it our key would have access to the bucket but no
    // name to reach it by.
    auto locals = b.find("localAliases");
    if (!jsonTexts(b, "globalAliases").empty() || aliasedBuckets.count(bid) || locals == b.end() ||
        !locals->is_array() || locals->empty() || !(*locals)[0].is_object())
      continue;
    std::string name = jsonText((*locals)[0], "alias");
    // A name the key already uses, or one that is global on the cluster, is left alone. Such a
    // bucket keeps its grant but gets no alias from this sync.
    if (name.empty() || keyAliases.count(name) || globalNames.count(name)) continue;
    auto added = caller.call(ctx, "AddBucketAlias", {},
                             Json{{"bucketId", bid}, {"localAlias", name}, {"accessKeyId", keyId}});
    // Recorded so that a later bucket doesn't claim the same name: of two buckets that other keys
    // both call "docs", the first gets the alias and the second is skipped. A failed
    // AddBucketAlias doesn't fail the sync.
    if (added) keyAliases.insert(name);
  }
  // A connection that is being saved passes an empty id and leaves no time behind, so its first
  // root listing syncs again. The window starts at the end of the work, not at its beginning.
  if (!id.empty()) {
    std::lock_guard<std::mutex> lk(times.mu);
    times.last[id] = std::chrono::steady_clock::now();
  }
  return Status::success();
}

Status garageKeysOnSave(const std::string& adminToken, std::map<std::string, std::string>& options,
                        std::map<std::string, std::string>& secrets) {
  auto url = options.find("garage_admin_url");
  auto key = options.find("access_key_id");
  if (url == options.end() || trim(url->second).empty()) return Status::success();
  // An S3 key id that is already filled in is kept, and no key is made.
  if (key != options.end() && !trim(key->second).empty()) return Status::success();
  if (trim(adminToken).empty()) return err("enter the S3 keys, or the Garage admin URL and token");
  TimedContext tc(kBuildLimit);
  auto caller = dial(url->second, adminToken);
  if (!caller) return caller.error();
  auto k = createKey(tc.ctx(), **caller);
  if (!k) return timedOut(k.error(), tc);
  // The id goes with the plain options and the secret with the secrets, so the secret never lands
  // among the stored options.
  options["access_key_id"] = k->id;
  secrets["secret_access_key"] = k->secret;
  Status synced = syncGarageAccess(tc.ctx(), "", **caller, k->id, true);
  if (!synced) return timedOut(synced.error(), tc);
  return Status::success();
}

// The errors of the lookup and of the sync are dropped, so a cluster whose admin API is down can
// still be listed through S3.
void refreshGarageAccess(const Context& ctx, const std::string& id) {
  auto caller = garageAdmin(ctx, id);
  if (!caller || !*caller) return;
  // A saved connection keeps its key id among its options; a sibling's lives in the keyring.
  std::optional<std::string> saved;
  if (kindOf(id) == IdKind::Saved) {
    if (auto c = store::getConnection(id)) {
      auto k = c->options.find("access_key_id");
      // An empty string here means that the connection has no key id, and the sync is skipped.
      // Leaving the optional unset would send the lookup on to the secret store instead.
      saved = k == c->options.end() ? "" : k->second;
    }
  }
  std::string keyId = saved ? *saved : secretOr(id, "access_key_id");
  if (!keyId.empty()) (void)syncGarageAccess(ctx, id, **caller, keyId, false);
}

Result<std::string> vantrelSection(const Context&, const std::string& id) {
  // The caller's context is ignored: the build runs under its own limit, and timedOut needs this
  // TimedContext to tell whether it has passed.
  TimedContext tc(kBuildLimit);
  const Context& ctx = tc.ctx();
  auto s = vantrelService(ctx, id);
  if (!s) return timedOut(s.error(), tc);
  std::map<std::string, std::string> values = {
      {"type", "s3"}, {"provider", "Other"}, {"force_path_style", "true"}};
  std::string endpoint;
  if (s->type == "garage") {
    auto toml = readGarageToml(s->name);
    if (!toml) return toml.error().wrap("read Vantrel's Garage config");
    auto caller = garageAdmin(ctx, id);
    if (!caller) return timedOut(caller.error(), tc);
    if (!*caller) return err("Vantrel's " + s->name + " has no Garage admin API");
    // The order matters: the key must exist before it can be granted access, and the section is
    // published only after both steps have succeeded.
    auto k = garageKey(ctx, id, **caller);
    if (!k) return timedOut(k.error(), tc);
    Status synced = syncGarageAccess(ctx, id, **caller, k->id, false);
    if (!synced) return timedOut(synced.error(), tc);
    endpoint = s3Endpoint(*s, &*toml);
    std::string region = (*toml)["s3_api.s3_region"];
    // An unset s3_region falls back to "garage", so a configuration that has the setting commented
    // out still yields a region for signing.
    values["region"] = region.empty() ? "garage" : region;
    values["access_key_id"] = k->id;
    values["secret_access_key"] = k->secret;
  } else if (s->type == "rustfs") {
    endpoint = s3Endpoint(*s, nullptr);
    values["region"] = "us-east-1";
    values["access_key_id"] = rustfsAccessKeyId();
    values["secret_access_key"] = rustfsSecretKey();
  } else {
    return err(s->name + " isn't a storage service");
  }
  if (endpoint.empty()) return err("can't tell where " + s->name + "'s S3 API is");
  values["endpoint"] = endpoint;
  // The service name is kept and only the separator changes: "vantrel:g1" gives the section
  // "vantrel@g1".
  std::string name = "vantrel@" + s->name;
  rcfg::setExtra(name, values);
  return name;
}

Result<std::string> dodezazavSection(const Context&, const std::string& id) {
  TimedContext tc(kBuildLimit);
  const Context& ctx = tc.ctx();
  auto g = dodezazavGarage(ctx, id);
  if (!g) return timedOut(g.error(), tc);
  std::string endpoint = g->s3Endpoint();
  // Checked before the admin calls, so no key is made on an instance that couldn't be browsed
  // anyway.
  if (endpoint.empty())
    return err(g->id +
               " serves S3 only on a unix socket, which VantrelFS can't browse; give it a TCP port "
               "in DodezazAV");
  auto caller = dodezazavAdmin(ctx, id);
  if (!caller) return caller.error();
  auto k = garageKey(ctx, id, **caller);
  if (!k) return timedOut(k.error(), tc);
  Status synced = syncGarageAccess(ctx, id, **caller, k->id, false);
  if (!synced) return timedOut(synced.error(), tc);
  std::map<std::string, std::string> values = {{"type", "s3"},
                                               {"provider", "Other"},
                                               {"force_path_style", "true"},
                                               {"endpoint", endpoint},
                                               {"region", g->region.empty() ? "garage" : g->region},
                                               {"access_key_id", k->id},
                                               {"secret_access_key", k->secret}};
  // The CA file is fetched and set only for instances that use DodezazAV's own CA; for others the
  // option stays absent.
  if (g->usesDodezazAVCA()) {
    auto ca = dodezazavCAFile(ctx);
    if (!ca) return timedOut(ca.error(), tc);
    values["override.ca_cert"] = *ca;
  }
  // The "db-" part keeps an instance "g1" apart from a Vantrel service "g1", whose section is
  // "vantrel@g1".
  std::string name = "vantrel@db-" + g->id;
  rcfg::setExtra(name, values);
  return name;
}

namespace {

// A root listing first gives the engine's Garage key its access to every bucket, new ones included.
[[maybe_unused]] const bool kListingHooks = addRootListingHooks({refreshGarageAccess, nullptr});

std::vector<ConnectionItem> vantrelItems(const Context& ctx) {
  std::vector<ConnectionItem> items;
  for (const auto& s : vantrelStorage(ctx)) items.push_back(s.item());
  return items;
}

std::vector<ConnectionItem> dodezazavItems(const Context& ctx) {
  std::vector<ConnectionItem> items;
  for (const auto& g : dodezazAVGarages(ctx)) items.push_back(g.item());
  return items;
}

// A Garage form with an admin token and no S3 keys is saved with the engine's own key.
Status garageFormKeys(const SaveRequest& req, std::map<std::string, std::string>& options,
                      std::map<std::string, std::string>& secrets) {
  if (req.preset != "garage") return Status::success();
  std::string token;
  if (auto t = secrets.find("garage_admin_token"); t != secrets.end()) token = t->second;
  // A token typed into the form wins. When an existing connection is edited without one, the
  // stored token is used.
  if (token.empty() && !req.id.empty()) token = secretOr(req.id, "garage_admin_token");
  return garageKeysOnSave(token, options, secrets);
}

// A form with a Garage admin address is tried on its admin API first; without S3 keys that is
// the whole test. The admin values aren't the library's.
std::optional<Status> garageTestValues(const Context& ctx, const TestRequest&,
                                       std::map<std::string, std::string>& values) {
  // count is asked first because operator[] on a missing name would add an empty entry to the
  // values.
  std::string adminURL = values.count("garage_admin_url") ? values["garage_admin_url"] : "";
  std::string adminToken = values.count("garage_admin_token") ? values["garage_admin_token"] : "";
  values.erase("garage_admin_url");
  values.erase("garage_admin_token");
  // An empty optional lets the test go on to the S3 side; a Status ends it with that outcome.
  if (adminURL.empty()) return std::nullopt;
  auto caller = dial(adminURL, adminToken);
  if (!caller) return Status(caller.error());
  auto health = (*caller)->call(ctx, "GetClusterHealth", {}, Json());
  if (!health) return Status(health.error().wrap("admin API"));
  if (trim(values.count("access_key_id") ? values["access_key_id"] : "").empty())
    return Status::success();
  return std::nullopt;
}

// The hooks are registered during static initialization; the constant exists to give the call a
// place to run.
[[maybe_unused]] const bool kFormHooks = addFormHooks({20, garageFormKeys, garageTestValues});

// The sibling applications' connections: Vantrel's storage services, then DodezazAV's Garages.
[[maybe_unused]] const bool kVantrelKind =
    addConnectionKind({kVantrelPrefix, 10, vantrelSection, vantrelAdmin, vantrelItems});
// garageAdmin finds dodezazavAdmin through this entry, so instance ids need no case of their own
// there.
[[maybe_unused]] const bool kDodezazavKind =
    addConnectionKind({kDodezazavPrefix, 20, dodezazavSection, dodezazavAdmin, dodezazavItems});

}  // namespace

}  // namespace vfs::engine
