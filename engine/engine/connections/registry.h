// The connection registry: every connection the user can browse (this computer, the sibling
// applications' services and instances, saved connections, rclone.conf remotes) in one list, and
// the gate through which saved connections are created, changed, deleted and tried out.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"
#include "engine/connections/ids.h"
#include "engine/connections/presets.h"
#include "store/connections.h"

namespace vfs::engine {

// Params of "connections.save".
struct SaveRequest {
  std::string id;  // empty: a new connection
  std::string name;
  std::string preset;   // a built-in preset id, or "custom"
  std::string backend;  // read only for "custom"
  std::string root;
  std::map<std::string, std::string> values;  // the form's values, secret or not
  std::vector<std::string> clearSecrets;
  std::string copySecretsFrom;  // a new connection takes over this saved connection's secrets
};
void decode(Decoder& d, SaveRequest& r);

// Params of "connections.test".
struct TestRequest : SaveRequest {
  std::string connection;    // an existing connection to test as it is (the form is ignored)
  std::string rcloneRemote;  // an rclone.conf remote whose values the form starts from
};
void decode(Decoder& d, TestRequest& r);

// What a provider does with a form's values before the form is saved or tried. Providers add their
// hooks once, when the program starts; the registry runs them all, lowest order first.
struct FormHooks {
  int order = 0;
  // Before a save: may derive values (keys from a token) into options and secrets, or refuse.
  std::function<Status(const SaveRequest& req, std::map<std::string, std::string>& options,
                       std::map<std::string, std::string>& secrets)>
      beforeSave;
  // Before a test: takes out the values that are the provider's rather than the library's, and
  // may end the test with a result of its own (nothing: the test goes on).
  std::function<std::optional<Status>(const Context& ctx, const TestRequest& req,
                                      std::map<std::string, std::string>& values)>
      beforeTest;
};
// Adds a provider's hooks; returns true, so that a provider can register from a static initialiser.
bool addFormHooks(FormHooks hooks);

Result<ConnectionList> connections();
Result<store::Connection> saveConnection(const SaveRequest& req);
Status deleteConnection(const std::string& id);
// Success means the connection (or the form) can be listed. A connection given by id is a saved
// one, tried as its unchanged form; the connections.test method lists any other itself.
Status testConnection(const Context& ctx, const TestRequest& req);

}  // namespace vfs::engine
