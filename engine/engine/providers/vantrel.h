// Vantrel's storage services: its tool, the services it lists, their Garage configuration files
// and S3 endpoints.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/result.h"
#include "engine/connections/ids.h"

namespace vfs::engine {

// One storage service as `vantrel services --json` lists it.
struct VantrelService {
  std::string name, type, state, version, displayName;
  int64_t port = 0;
  std::string socket;
  bool secure = false;
  std::string webURL, category;

  // The service as the connection list shows it.
  ConnectionItem item() const;
};

// Vantrel's support folder: VANTREL_HOME, else $XDG_DATA_HOME/Vantrel (~/.local/share/Vantrel).
std::string vantrelHome();
// The tool: <support>/bin/vantrel, ~/.local/bin, /usr/local/bin, /usr/bin, then PATH; "" when none.
std::string vantrelCLI();
// Services of type garage or rustfs, in the tool's order; empty when the tool is missing or fails.
// One run of the tool answers every call for 10 s.
std::vector<VantrelService> vantrelStorage(const Context& ctx);
// Forgets the cached listing (tests).
void forgetServices();
// By "vantrel:<name>" or the bare name. Error: "Vantrel isn't running a storage service named
// \"<name>\"".
Result<VantrelService> vantrelService(const Context& ctx, const std::string& idOrName);

// The values of a service's Garage file (<support>/Config/<name>.toml, else
// <support>/garage/<name>.toml) under their full names: s3_api.api_bind_addr, s3_api.s3_region,
// s3_web.root_domain, admin.api_bind_addr, admin.admin_token, admin.admin_token_file.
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

}  // namespace vfs::engine
