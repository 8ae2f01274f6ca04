// What connections need of the sibling applications (Vantrel's storage services, DodezazAV's
// Garage instances) and of the Garage admin API.
//
// This build has none of them yet: the lists are empty and sibling connections don't resolve. Each function here is the one place a full implementation
// replaces, with the same signature and the same errors.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"
#include "engine/ids.h"

namespace vfs::engine {

// One storage service as `vantrel services --json` lists it.
struct VantrelService {
    std::string name, type, state, version, displayName;
    int64_t port = 0;
    std::string socket;
    bool secure = false;
    std::string webURL, category;
};
// Services of type garage or rustfs, in the tool's order; empty when the tool is missing or fails.
std::vector<VantrelService> VantrelStorage(const Context& ctx);

// One Garage instance as `dodezazav list --json` lists it, with its listed connection.
struct DodezazAVGarage {
    std::string id, label;
    ConnectionItem item() const;
};
std::vector<DodezazAVGarage> DodezazAVGarages(const Context& ctx);

// Build the section of a "vantrel:<service>" or "dodezazav:<instance>" id, hand it to the
// configuration overlay (rcfg::SetExtra) and return its name ("vantrel@<service>",
// "vantrel@db-<instance>").
Result<std::string> vantrelSection(const Context& ctx, const std::string& id);
Result<std::string> dodezazavSection(const Context& ctx, const std::string& id);

// When options hold a garage_admin_url and no access_key_id: make the engine's own Garage key and
// put access_key_id into options, secret_access_key into secrets.
Status garageKeysOnSave(const std::string& adminToken, std::map<std::string, std::string>& options,
                        std::map<std::string, std::string>& secrets);

// A client of one or more Garage admin addresses.
class GarageCaller {
public:
    virtual ~GarageCaller() = default;
    virtual Result<Json> Call(const Context& ctx, const std::string& endpoint,
                              const std::map<std::string, std::string>& query, const Json& body) = 0;
};
// Errors: "no Garage admin address", "no Garage admin token".
Result<std::unique_ptr<GarageCaller>> Dial(const std::string& addresses, const std::string& token);

}  // namespace vfs::engine
