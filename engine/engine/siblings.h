// What connections need of the sibling applications (Vantrel's storage services, DodezazAV's
// Garage instances) and of Garage admin APIs:
// - vantrel.cpp: Vantrel's tool, its services and their Garage configuration files;
// - dodezazav.cpp: DodezazAV's tool, its Garage instances, the admin proxy and its CA certificate;
// - garage.cpp: the admin API of any connection, "garage.call", the engine's own Garage key and
//   its access to every bucket, and the library sections of both siblings' connections.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"
#include "engine/ids.h"
#include "garage/client.h"

namespace vfs::engine {

// ---- Vantrel ------------------------------------------------------------------------------------

// One storage service as `vantrel services --json` lists it.
struct VantrelService {
    std::string name, type, state, version, displayName;
    int64_t port = 0;
    std::string socket;
    bool secure = false;
    std::string webURL, category;
};

// Vantrel's support folder: VANTREL_HOME, else $XDG_DATA_HOME/Vantrel (~/.local/share/Vantrel).
std::string vantrelHome();
// The tool: <support>/bin/vantrel, ~/.local/bin, /usr/local/bin, /usr/bin, then PATH; "" when none.
std::string vantrelCLI();
// Services of type garage or rustfs, in the tool's order; empty when the tool is missing or fails.
// One run of the tool answers every call for 10 s.
std::vector<VantrelService> VantrelStorage(const Context& ctx);
// By "vantrel:<name>" or the bare name. Error: "Vantrel isn't running a storage service named \"<name>\"".
Result<VantrelService> vantrelService(const Context& ctx, const std::string& idOrName);

// The values of a service's Garage file (<support>/Config/<name>.toml, else <support>/garage/<name>.toml)
// under their full names: s3_api.api_bind_addr, s3_api.s3_region, s3_web.root_domain,
// admin.api_bind_addr, admin.admin_token, admin.admin_token_file.
using GarageToml = std::map<std::string, std::string>;
Result<GarageToml> readGarageToml(const std::string& serviceName);
// Reads the six keys from a file (a line reader, not a full TOML parser).
Result<GarageToml> readGarageTomlFile(const std::string& path);
// The service's S3 endpoint URL; "" when none can be told.
std::string s3Endpoint(const VantrelService& s, const GarageToml* garage);

// The access key id and secret of Vantrel's RustFS services: VANTRELFS_RUSTFS_ACCESS_KEY and
// VANTRELFS_RUSTFS_SECRET_KEY, each "kqpwzvelorn" (Vantrel's default) when unset.
std::string rustfsAccessKeyId();
std::string rustfsSecretKey();

// ---- DodezazAV ----------------------------------------------------------------------------------

// One Garage instance as `dodezazav list --json` lists it.
struct DodezazAVGarage {
    std::string id, label, engine;
    int64_t port = 0;
    std::string listenAddress;
    bool socketOnly = false;
    std::string socket, region;
    bool running = false;
    std::string version;
    bool requireTLS = false;
    bool hasTLS = false;  // the "tls" member is an object
    std::vector<std::string> tlsNames;
    bool tlsCustom = false;

    // Its certificate is signed by DodezazAV's own certificate authority.
    bool usesDodezazAVCA() const { return requireTLS && (!hasTLS || !tlsCustom); }
    // "" when it has no TCP port for S3.
    std::string s3Endpoint() const;
    ConnectionItem item() const;
};

// DODEZAZAV_CLI (unchecked) when set; else ~/.local/bin, /usr/local/bin, /usr/bin, then PATH; "" when none.
std::string dodezazavCLI();
// The Garage instances sorted by id; empty on any failure. One run of the tool answers every call for 10 s.
std::vector<DodezazAVGarage> DodezazAVGarages(const Context& ctx);
// By "dodezazav:<id>" or the bare id. Error: "DodezazAV has no Garage instance \"<id>\"".
Result<DodezazAVGarage> dodezazavGarage(const Context& ctx, const std::string& idOrInstance);
// Whether an address means this computer: "", "::", "[::]", "0.0.0.0", "localhost", loopback IPs.
bool isLoopbackOrAny(const std::string& address);

// Admin calls through `dodezazav garage admin <instance> <endpoint> [--query k=v]… [--body -] --json`.
class DodezazavProxy : public garage::Caller {
public:
    DodezazavProxy(std::string tool, std::string instance) : tool_(std::move(tool)), instance_(std::move(instance)) {}
    garage::RawAnswer CallRaw(const Context& ctx, const std::string& endpoint, const garage::Query& query,
                              const Json& body) override;

private:
    std::string tool_, instance_;
};
// Error: "DodezazAV isn't installed", or dodezazavGarage's.
Result<std::unique_ptr<garage::Caller>> dodezazavAdmin(const Context& ctx, const std::string& id);
// Writes DodezazAV's CA certificate to dodezazav-ca.pem in the data folder (0600) and returns its path.
Result<std::string> dodezazavCAFile(const Context& ctx);

// ---- Garage admin APIs, the engine's key, sibling sections ---------------------------------------

using GarageCaller = garage::Caller;
// Errors: "no Garage admin address", "no Garage admin token".
Result<std::unique_ptr<GarageCaller>> Dial(const std::string& addresses, const std::string& token);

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
Result<std::string> GarageCall(const Context& ctx, const GarageCallRequest& req);

struct GarageKey {
    std::string id, secret;
};
// The engine's own key ("VantrelFS") on the cluster of a sibling connection, kept in the keyring as
// the connection's access_key_id and secret_access_key. Only an answer that the key doesn't exist
// makes a new one; any other failure of the check is returned.
Result<GarageKey> garageKey(const Context& ctx, const std::string& id, GarageCaller& caller);
// Gives the key read, write and owner on every bucket (and a local alias where a bucket has only
// other keys' local aliases). Unless forced, a connection synced less than 15 s ago is skipped.
Status syncGarageAccess(const Context& ctx, const std::string& id, GarageCaller& caller, const std::string& keyId,
                        bool forced);
// When options hold a garage_admin_url and no access_key_id: make the engine's own Garage key and
// put access_key_id into options, secret_access_key into secrets.
Status garageKeysOnSave(const std::string& adminToken, std::map<std::string, std::string>& options,
                        std::map<std::string, std::string>& secrets);
// A best-effort access sync before a root listing; never fails.
void refreshGarageAccess(const Context& ctx, const std::string& id);

// Forgets the cached sibling listings and the last access syncs (tests).
void forgetSiblingState();

// Build the section of a "vantrel:<service>" or "dodezazav:<instance>" id, hand it to the
// configuration overlay (rcfg::SetExtra) and return its name ("vantrel@<service>",
// "vantrel@db-<instance>").
Result<std::string> vantrelSection(const Context& ctx, const std::string& id);
Result<std::string> dodezazavSection(const Context& ctx, const std::string& id);

}  // namespace vfs::engine
