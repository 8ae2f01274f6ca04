/*
 * Builds the engine's complete method table and answers the general methods itself: hello, presets
 * and the settings. methods() registers these, lets each group add its handlers, then wraps every
 * entry in a scope for the saved connections. One transfer manager is shared by the transfers and
 * jobs groups. methodNames() reads its names from a table built the same way, so the two can't
 * drift apart.
 */
#include "engine/methods/table.h"

#include <unistd.h>

#include "engine/connections/presets.h"
#include "engine/methods/browse.h"
#include "engine/methods/connections.h"
#include "engine/methods/disk.h"
#include "engine/methods/garage.h"
#include "engine/methods/jobs.h"
#include "engine/methods/r2.h"
#include "engine/methods/storageadmin.h"
#include "engine/methods/transfers.h"
#include "engine/transfers/transfers.h"
#include "library/rclone.h"
#include "paths/paths.h"
#include "store/connections.h"
#include "store/files.h"

namespace vfs::engine {

namespace {

// A library that can't give its version doesn't fail the call: "rclone" is then an empty string
// and the other members are still filled in.
Result<Json> hello(const Context& ctx, const rpc::RawParams&) {
  auto v = library::Rclone::shared().version(ctx);
  Json j = Json::object();                // members in sorted key order
  static const int64_t pid = ::getpid();  // asked once: a system call on every hello adds up
  j["pid"] = pid;
  j["rclone"] = v ? *v : std::string();
  j["root"] = paths::root();
  j["version"] = VANTRELFS_VERSION;
  return j;
}

Result<Json> presets(const Context& ctx, const rpc::RawParams&) {
  // Both arrays exist from the start, so the reply has both members even when the library gives
  // nothing.
  Json presets = Json::array(), backends = Json::array();
  // The list is empty rather than failed when the library can't describe itself.
  if (auto lib = mergedLibraryBackends(ctx)) {
    for (const auto& p : presetsFrom(*lib)) presets.push_back(toJson(p));
    for (const auto& p : backendsFrom(*lib)) backends.push_back(toJson(p));
  }
  Json j = Json::object();
  j["backends"] = std::move(backends);
  j["presets"] = std::move(presets);
  return j;
}

Result<Json> settingsGet(const Context&, const rpc::RawParams&) {
  return store::toJson(store::loadSettings());
}

Result<Json> settingsSet(const Context&, const store::Settings& s) {
  // Saving comes first: if it fails, VFS_TRY returns and the running library keeps its setting.
  // The flag is then inverted, so noFastList = true turns fast listing off at once. A failure of
  // that second step is dropped and the saved settings are still returned.
  VFS_TRY(store::saveSettings(s));
  (void)library::Rclone::shared().setFastList(!s.noFastList);
  return store::toJson(s);
}

}  // namespace

rpc::MethodTable methods(std::shared_ptr<Manager> transfers) {
  if (!transfers) transfers = Manager::create();
  rpc::MethodTable t;
  t["hello"] = hello;
  t["presets"] = presets;
  t["settings.get"] = settingsGet;
  t["settings.set"] = rpc::bind<store::Settings>(settingsSet);
  addConnectionMethods(t);
  addBrowseMethods(t);
  addTransferMethods(t, transfers);
  addJobMethods(t, transfers);
  addDiskMethods(t);
  addStorageAdminMethods(t);
  addR2Methods(t);
  addGarageMethods(t);
  // Each request reads the saved connections once, however many lookups it makes.
  for (auto& [name, h] : t) {
    // The old handler is moved into the capture before the wrapper is assigned over it.
    h = [h = std::move(h)](const Context& ctx, const rpc::RawParams& p) -> rpc::Reply {
      // Needs a name: a temporary would end at the semicolon, before the handler runs.
      store::ConnectionsScope once;
      return h(ctx, p);
    };
  }
  return t;
}

std::vector<std::string> methodNames() {
  std::vector<std::string> names;
  // Builds a whole table, with a manager of its own, just to read the keys.
  for (const auto& [name, h] : methods()) names.push_back(name);  // std::map: byte order
  return names;
}

}  // namespace vfs::engine
