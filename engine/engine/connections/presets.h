// Provider presets: the connection forms of the built-in providers and of every bare backend
// of the storage library, merged with the option metadata the library publishes.
#pragma once

#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"

namespace vfs::engine {

struct Choice {
  std::string value;
  std::string label;
  std::string provider;
};

struct Field {
  std::string key;
  std::string label;
  std::string help;
  std::string kind;  // text, secret, bool, number, choice, file
  bool required = false;
  std::string defaultValue;
  std::string placeholder;
  std::vector<Choice> choices;
  bool exclusive = false;
  std::string provider;
  bool advanced = false;
  std::string needs;  // the key of another field that must have a value for this one to show
};

struct Preset {
  std::string id;
  std::string label;
  std::string description;
  std::string backend;
  std::string symbol;
  std::vector<Field> fields;
  std::map<std::string, std::string> fixed;
};

// JSON records; empty optional members are left out.
Json toJson(const Preset& p);
Json toJson(const Field& f);
Json toJson(const Choice& c);

// One option of a backend as the storage library describes it (config/providers).
struct LibOption {
  std::string name;
  std::string help;
  std::string provider;
  Json defaultValue;  // typed default (null when none)
  std::string defaultStr;
  std::string type;  // the library's type name: bool, int, string, Duration, SizeSuffix, …
  std::vector<Choice> examples;
  bool required = false;
  bool isPassword = false;
  bool sensitive = false;  // 1.60 doesn't report it: parseProviders sets it for every option
  bool advanced = false;
  bool exclusive = false;
  bool hidden = false;  // hidden from the configuration form
};

struct LibBackend {
  std::string name;
  std::string description;
  std::string prefix;
  bool hide = false;
  std::vector<LibOption> options;
};

// The backends of the storage library, same-named options merged into one.
Result<std::vector<LibBackend>> mergedLibraryBackends(const Context& ctx);
// Whether the storage library has the backend.
bool supported(const std::string& backend);
// The library's backends with their options, asked once per process.
Result<std::vector<LibBackend>> libraryBackends(const Context& ctx);
// Parses a config/providers reply (exposed for tests).
std::vector<LibBackend> parseProviders(const Json& reply);

std::vector<Preset> presetsFrom(const std::vector<LibBackend>& lib);
std::vector<Preset> backendsFrom(const std::vector<LibBackend>& lib);
std::set<std::string> secretOptionKeys(const std::vector<LibBackend>& lib,
                                       const std::string& backend, const std::string& presetId);
bool isSecret(const LibOption& o);
Field fieldFromOption(const LibOption& o);
std::string firstLine(const std::string& s);
std::string optionDefault(const LibOption& o);
std::optional<Preset> presetFor(const std::vector<LibBackend>& lib, const std::string& id);
// The library's provider match: empty filter accepts all; "a,b" accepts those; "!a,b" excludes
// them.
bool providerMatches(const std::string& filter, const std::string& provider);

// The R2 endpoint pattern: captures the 32-digit Cloudflare account id.
const std::regex& r2EndpointPattern();
// Trims and lower-cases the endpoint and returns the account id, or empty.
std::string r2Account(const std::string& endpoint);
// The jurisdiction label of an R2 endpoint ("eu" in <account>.eu.r2...); empty for the default one.
std::string r2Jurisdiction(const std::string& endpoint);

}  // namespace vfs::engine
