// Vantrel's storage services: its tool, the services it lists, their Garage files and S3 endpoints.
#include "engine/providers/vantrel.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sys/stat.h>

#include "base/jsonread.h"
#include "base/strings.h"
#include "engine/connections/ids.h"
#include "engine/providers/siblingtool.h"
#include "paths/paths.h"
#include "store/connections.h"

namespace vfs::engine {

namespace {

constexpr size_t kMaxTomlLine = 64 * 1024;

// Unset and empty look the same to callers, so both lead to their fallbacks.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::vector<VantrelService> parseServices(const std::string& out) {
  std::vector<VantrelService> services;
  for (const auto& j : toolRecords(out, "services")) {
    VantrelService s;
    s.name = jsonText(j, "name");
    s.type = jsonText(j, "type");
    s.state = jsonText(j, "state");
    s.version = jsonText(j, "version");
    s.displayName = jsonText(j, "displayName");
    s.port = jsonInt(j, "port");
    s.socket = jsonText(j, "socket");
    s.secure = jsonFlag(j, "secure");
    s.webURL = jsonText(j, "webURL");
    s.category = jsonText(j, "category");
    // Other types are dropped here, before ToolListing stores the result, so lookups by name can't
    // find them either.
    if (s.type == "garage" || s.type == "rustfs") services.push_back(s);
  }
  return services;
}

// host[:port] of a URL with a scheme; "" when it has none.
std::string hostOf(const std::string& url) {
  auto scheme = url.find("://");
  if (scheme == std::string::npos || scheme == 0) return "";
  std::string rest = url.substr(scheme + 3);
  // The path, query and fragment go first, so that an '@' inside them isn't mistaken for the end
  // of the user information.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
  return rest;
}

// True for anything stat can reach, folders included; any stat failure counts as missing.
bool fileExists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

}  // namespace

std::string vantrelHome() {
  std::string home = env("VANTREL_HOME");
  if (!home.empty()) return home;
  std::string data = env("XDG_DATA_HOME");
  if (data.empty()) data = paths::home() + "/.local/share";
  return data + "/Vantrel";
}

std::string vantrelCLI() {
  return findTool({vantrelHome() + "/bin/vantrel", paths::home() + "/.local/bin/vantrel",
                   "/usr/local/bin/vantrel"},
                  "vantrel");
}

// One listing shared by all callers, made on first use and never destroyed, so it stays usable
// during process exit. It calls vantrelCLI anew for each run, so a tool installed later is found.
ToolListing<VantrelService>& serviceCache() {
  static auto* c =
      new ToolListing<VantrelService>(vantrelCLI, {"services", "--json"}, parseServices);
  return *c;
}

void forgetServices() { serviceCache().forget(); }

ConnectionItem VantrelService::item() const {
  ConnectionItem c;
  c.id = std::string(kVantrelPrefix) + name;
  c.name = displayName.empty() ? name : displayName;
  c.source = "vantrel";
  c.preset = type;
  c.backend = "s3";
  // The match is exact and in capitals. A state of "STOPPED" gives an unsupported item with the
  // detail "Vantrel · stopped".
  c.supported = state == "RUNNING";
  c.detail = "Vantrel · " + toLower(state);
  if (type == "garage") c.admin = "garage";
  return c;
}

std::vector<VantrelService> vantrelStorage(const Context& ctx) { return serviceCache().get(ctx); }

// The prefix is cut only at the very start. An empty listing, after a failed run for instance,
// ends in the same error as an unknown name.
Result<VantrelService> vantrelService(const Context& ctx, const std::string& idOrName) {
  std::string name = idOrName.rfind(kVantrelPrefix, 0) == 0
                         ? idOrName.substr(std::string(kVantrelPrefix).size())
                         : idOrName;
  for (const auto& s : vantrelStorage(ctx))
    if (s.name == name) return s;
  return err("Vantrel isn't running a storage service named " + store::quote(name));
}

// Joins the current section and each key into a full name and keeps only the listed ones:
// s3_region = "garage" below [s3_api] is stored as s3_api.s3_region with the value garage. Keys
// absent from the file are absent from the map, and a repeated key keeps its last value.
Result<GarageToml> readGarageTomlFile(const std::string& path) {
  static const char* kKeys[] = {"s3_api.api_bind_addr", "s3_api.s3_region",
                                "s3_web.root_domain",   "admin.api_bind_addr",
                                "admin.admin_token",    "admin.admin_token_file"};
  std::ifstream in(path);
  if (!in) return err("open " + path + ": " + std::strerror(errno));
  GarageToml out;
  std::string line, section;
  while (std::getline(in, line)) {
    // Measured before trimming, so blanks count; exactly 65,536 bytes still pass.
    if (line.size() > kMaxTomlLine) return err(path + ": a line is longer than 64 KiB");
    line = trim(line);
    if (line.empty()) continue;
    if (line[0] == '[') {
      // All outer brackets go, so [[x]] also names x. For "[]" b is 1 and e is 0, which gives an
      // empty section, and its keys are ignored until the next header.
      size_t b = line.find_first_not_of('['), e = line.find_last_not_of(']');
      section = b == std::string::npos || e < b ? "" : line.substr(b, e - b + 1);
      continue;
    }
    if (line[0] == '#') continue;
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    // A value made only of quotes has no other character to find and becomes empty.
    size_t b = value.find_first_not_of('"'), e = value.find_last_not_of('"');
    value = b == std::string::npos ? "" : value.substr(b, e - b + 1);
    if (section.empty()) continue;
    std::string full = section + "." + key;
    for (const char* k : kKeys)
      if (full == k) out[full] = value;
  }
  // getline stops at end of file and on a read error alike; bad() tells them apart, so a partial
  // map isn't returned as complete.
  if (in.bad()) return err("read " + path + ": " + std::strerror(errno));
  return out;
}

// Existence alone decides: if the Config file is there but can't be read, its error is returned
// and the garage folder isn't tried.
Result<GarageToml> readGarageToml(const std::string& serviceName) {
  std::string config = vantrelHome() + "/Config/" + serviceName + ".toml";
  if (fileExists(config)) return readGarageTomlFile(config);
  return readGarageTomlFile(vantrelHome() + "/garage/" + serviceName + ".toml");
}

// Tries the Garage bind address, then (only without a Garage file) the service's port, then the
// web root domain, and last the host of webURL. The first two always give plain http; secure
// matters only for the host names.
std::string s3Endpoint(const VantrelService& s, const GarageToml* garage) {
  auto value = [&](const char* key) {
    if (!garage) return std::string();
    auto it = garage->find(key);
    return it == garage->end() ? std::string() : it->second;
  };
  std::string bind = value("s3_api.api_bind_addr");
  // A value starting with a slash is a socket path, which can't form a URL.
  if (garage && !bind.empty() && bind[0] != '/') return "http://" + bind;
  if (!garage && s.port > 0 && s.socket.empty())
    return "http://127.0.0.1:" + std::to_string(s.port);
  std::string host = value("s3_web.root_domain");
  // A root domain may be written with a leading dot: ".web" becomes "web".
  if (!host.empty() && host[0] == '.') host = host.substr(1);
  if (host.empty()) host = hostOf(s.webURL);
  if (host.empty()) return "";
  return (s.secure ? "https://" : "http://") + host;
}

// A variable set to an empty string gets the default too, as it does for the secret.
std::string rustfsAccessKeyId() {
  std::string v = env("VANTRELFS_RUSTFS_ACCESS_KEY");
  return v.empty() ? "kqpwzvelorn" : v;
}

std::string rustfsSecretKey() {
  std::string v = env("VANTRELFS_RUSTFS_SECRET_KEY");
  return v.empty() ? "kqpwzvelorn" : v;
}

}  // namespace vfs::engine
