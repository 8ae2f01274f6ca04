// DodezazAV's Garage instances: its tool, the instances it lists, their S3 endpoints and listed
// connections, admin calls through the tool, and DodezazAV's CA certificate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"
#include "engine/connections/ids.h"
#include "garage/client.h"

namespace vfs::engine {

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

// DODEZAZAV_CLI (unchecked) when set; else ~/.local/bin, /usr/local/bin, /usr/bin, then PATH; ""
// when none.
std::string dodezazavCLI();
// The Garage instances sorted by id; empty on any failure. One run of the tool answers every call
// for 10 s.
std::vector<DodezazAVGarage> dodezazAVGarages(const Context& ctx);
// Forgets the cached listing (tests).
void forgetInstances();
// By "dodezazav:<id>" or the bare id. Error: "DodezazAV has no Garage instance \"<id>\"".
Result<DodezazAVGarage> dodezazavGarage(const Context& ctx, const std::string& idOrInstance);
// Whether an address means this computer: "", "::", "[::]", "0.0.0.0", "localhost", loopback IPs.
bool isLoopbackOrAny(const std::string& address);

// Admin calls through `dodezazav garage admin <instance> <endpoint> [--query k=v]… [--body -]
// --json`.
class DodezazavProxy : public garage::Caller {
 public:
  DodezazavProxy(std::string tool, std::string instance)
      : m_tool(std::move(tool)), m_instance(std::move(instance)) {}
  garage::RawAnswer callRaw(const Context& ctx, const std::string& endpoint,
                            const garage::Query& query, const Json& body) override;

 private:
  std::string m_tool, m_instance;
};
// Error: "DodezazAV isn't installed", or dodezazavGarage's.
Result<std::unique_ptr<garage::Caller>> dodezazavAdmin(const Context& ctx, const std::string& id);
// Writes DodezazAV's CA certificate to dodezazav-ca.pem in the data folder (0600) and returns its
// path.
Result<std::string> dodezazavCAFile(const Context& ctx);

}  // namespace vfs::engine
