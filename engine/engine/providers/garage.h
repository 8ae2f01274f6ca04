// Garage admin APIs of connections: the admin API of any connection, "garage.call", the engine's
// own Garage key with its access to every bucket, and the library sections of the sibling
// applications' connections ("vantrel:<service>", "dodezazav:<instance>").
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"
#include "garage/client.h"

namespace vfs::engine {

using GarageCaller = garage::Caller;
// Errors: "no Garage admin address", "no Garage admin token".
Result<std::unique_ptr<GarageCaller>> dial(const std::string& addresses, const std::string& token);

// The connection's admin API; nullptr when it has none.
Result<std::unique_ptr<GarageCaller>> garageAdmin(const Context& ctx, const std::string& id);

// Params of "garage.call".
struct GarageCallRequest {
  std::string connection, endpoint;
  std::map<std::string, std::string> query;
  std::optional<Json> body;
};
void decode(Decoder& d, GarageCallRequest& r);
// The admin API's answer unchanged, as JSON text on one line ("null" for an empty one).
Result<std::string> garageCall(const Context& ctx, const GarageCallRequest& req);

struct GarageKey {
  std::string id, secret;
};
// The engine's own key ("VantrelFS") on the cluster of a sibling connection, kept in the keyring as
// the connection's access_key_id and secret_access_key. Only an answer that the key doesn't exist
// makes a new one; any other failure of the check is returned.
Result<GarageKey> garageKey(const Context& ctx, const std::string& id, GarageCaller& caller);
// Gives the key read, write and owner on every bucket (and a local alias where a bucket has only
// other keys' local aliases). Unless forced, a connection synced less than 15 s ago is skipped.
Status syncGarageAccess(const Context& ctx, const std::string& id, GarageCaller& caller,
                        const std::string& keyId, bool forced);
// When options hold a garage_admin_url and no access_key_id: make the engine's own Garage key and
// put access_key_id into options, secret_access_key into secrets.
Status garageKeysOnSave(const std::string& adminToken, std::map<std::string, std::string>& options,
                        std::map<std::string, std::string>& secrets);
// A best-effort access sync before a root listing; never fails.
void refreshGarageAccess(const Context& ctx, const std::string& id);

// Forgets the cached sibling listings and the last access syncs (tests).
void forgetSiblingState();

// Build the section of a "vantrel:<service>" or "dodezazav:<instance>" id, hand it to the
// configuration overlay (rcfg::setExtra) and return its name ("vantrel@<service>",
// "vantrel@db-<instance>").
Result<std::string> vantrelSection(const Context& ctx, const std::string& id);
Result<std::string> dodezazavSection(const Context& ctx, const std::string& id);

}  // namespace vfs::engine
