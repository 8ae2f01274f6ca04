#include "engine/connections/presets.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "base/strings.h"
#include "library/rclone.h"
#include "rcfg/library.h"

namespace vfs::engine {

namespace {

// ---------------------------------------------------------------------------------------------
// Reading the library's reply

const Json* member(const Json& obj, const char* key) {
  const Json* v = findKey(obj, key);
  return v && !v->is_null() ? v : nullptr;
}

std::string textMember(const Json& obj, const char* key) {
  const Json* v = member(obj, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

// Flags come as booleans, and some (an option's Hide) as numbers where anything but 0 is set.
bool flagMember(const Json& obj, const char* key) {
  const Json* v = member(obj, key);
  if (!v) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number_integer()) return v->get<int64_t>() != 0;
  if (v->is_number()) return v->get<double>() != 0;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Provider filters: "" accepts every provider, "a,b" accepts those, "!a,b" every other one.

struct Filter {
  bool negate = true;              // with no names: accepts every provider
  std::vector<std::string> names;  // in the order first seen, no duplicates
  bool none = false;               // accepts no provider at all (cannot be written as text)

  bool all() const { return !none && negate && names.empty(); }
  bool has(const std::string& n) const {
    return std::find(names.begin(), names.end(), n) != names.end();
  }
  void add(const std::string& n) {
    if (!n.empty() && !has(n)) names.push_back(n);
  }
};

Filter parseFilter(const std::string& text) {
  Filter f;
  std::string list = text;
  f.negate = false;
  if (list.empty()) {
    f.negate = true;
    return f;
  }
  if (list[0] == '!') {
    f.negate = true;
    list = list.substr(1);
  }
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    f.add(list.substr(start, comma - start));
    start = comma + 1;
  }
  if (!f.negate && f.names.empty()) f.none = true;  // "," names nobody
  return f;
}

std::string formatFilter(const Filter& f) {
  if (f.all()) return "";
  std::string out = f.negate ? "!" : "";
  for (size_t i = 0; i < f.names.size(); i++) {
    if (i) out += ",";
    out += f.names[i];
  }
  return out;
}

Filter onlyIf(const Filter& from, bool (*keep)(const Filter&, const std::string&),
              const Filter& other) {
  Filter f;
  f.negate = from.negate;
  for (const auto& n : from.names)
    if (keep(other, n)) f.add(n);
  return f;
}
bool inNames(const Filter& f, const std::string& n) { return f.has(n); }
bool notInNames(const Filter& f, const std::string& n) { return !f.has(n); }

// The providers either filter accepts.
Filter unionOf(const Filter& a, const Filter& b) {
  if (a.none) return b;
  if (b.none) return a;
  if (a.all() || b.all()) return Filter{};
  if (!a.negate && !b.negate) {
    Filter f = a;
    for (const auto& n : b.names) f.add(n);
    return f;
  }
  if (a.negate && b.negate) return onlyIf(a, inNames, b);  // excluded by both
  const Filter& neg = a.negate ? a : b;
  const Filter& pos = a.negate ? b : a;
  return onlyIf(neg, notInNames, pos);  // excluded and not named by the other
}

// The providers both filters accept.
Filter intersectionOf(const Filter& a, const Filter& b) {
  if (a.none || b.none) return Filter{true, {}, true};
  if (a.all()) return b;
  if (b.all()) return a;
  if (a.negate && b.negate) {
    Filter f = a;
    for (const auto& n : b.names) f.add(n);
    return f;
  }
  Filter f;
  if (!a.negate && !b.negate)
    f = onlyIf(a, inNames, b);
  else if (!a.negate)
    f = onlyIf(a, notInNames, b);
  else
    f = onlyIf(b, notInNames, a);
  if (f.names.empty()) f.none = true;
  return f;
}

// The library lists some options once per group of providers (s3 has an `endpoint` per
// provider family). The copies become one option: the first copy's metadata, every copy's
// examples in order, and the union of the copies' provider filters, which is empty as soon as
// one copy applies to every provider, a list of names when all copies name providers, and an
// exclusion list (what every copy leaves out, less what some copy names) otherwise. Each
// example keeps the restriction of the copy it came from: its own filter intersected with the
// copy's, so the merged option offers a provider exactly the examples it had before; an example
// the two filters leave to no provider is dropped.
LibOption mergeCopies(const std::vector<const LibOption*>& copies) {
  LibOption merged = *copies.front();
  if (copies.size() == 1) return merged;
  merged.examples.clear();
  Filter scope{true, {}, true};
  for (const LibOption* c : copies) {
    Filter own = parseFilter(c->provider);
    scope = unionOf(scope, own);
    for (const Choice& e : c->examples) {
      Filter f = intersectionOf(parseFilter(e.provider), own);
      if (f.none) continue;
      Choice kept = e;
      kept.provider = formatFilter(f);
      merged.examples.push_back(std::move(kept));
    }
  }
  merged.provider = formatFilter(scope);
  return merged;
}

LibOption parseOption(const Json& o) {
  LibOption opt;
  opt.name = textMember(o, "Name");
  opt.help = textMember(o, "Help");
  opt.provider = textMember(o, "Provider");
  if (const Json* d = member(o, "Default")) opt.defaultValue = *d;
  opt.defaultStr = textMember(o, "DefaultStr");
  opt.type = textMember(o, "Type");
  if (const Json* ex = member(o, "Examples"); ex && ex->is_array()) {
    for (const Json& e : *ex) {
      if (!e.is_object()) continue;
      opt.examples.push_back(
          Choice{textMember(e, "Value"), textMember(e, "Help"), textMember(e, "Provider")});
    }
  }
  opt.required = flagMember(o, "Required");
  opt.isPassword = flagMember(o, "IsPassword");
  // This library version doesn't say which options are sensitive: every option counts as
  // possibly sensitive and the key rules of isSecret decide. A reply that has the flag wins.
  opt.sensitive = member(o, "Sensitive") ? flagMember(o, "Sensitive") : true;
  opt.advanced = flagMember(o, "Advanced");
  opt.exclusive = flagMember(o, "Exclusive");
  opt.hidden = flagMember(o, "Hide");
  return opt;
}

bool startsWith(const std::string& s, const std::string& p) {
  return s.compare(0, p.size(), p) == 0;
}
bool endsWith(const std::string& s, const std::string& p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}
bool contains(const std::string& s, const std::string& p) { return s.find(p) != std::string::npos; }

bool isYesNo(const LibOption& o) { return o.type == "bool" || o.defaultValue.is_boolean(); }

bool isNumberType(const LibOption& o) {
  static const std::set<std::string> names = {"int",    "int8",   "int16",    "int32",
                                              "int64",  "uint",   "uint8",    "uint16",
                                              "uint32", "uint64", "Duration", "SizeSuffix"};
  if (!o.type.empty()) return names.count(o.type) > 0;
  return o.defaultValue.is_number_integer();  // untyped option: judge by the default itself
}

// The default in the library's own text form.
std::string defaultText(const LibOption& o) {
  if (!o.defaultStr.empty()) return o.defaultStr;
  const Json& d = o.defaultValue;
  if (d.is_string()) return d.get<std::string>();
  if (d.is_boolean()) return d.get<bool>() ? "true" : "false";
  if (d.is_number()) return d.dump();
  return "";
}

const LibBackend* findBackend(const std::vector<LibBackend>& lib, const std::string& name) {
  for (const auto& b : lib)
    if (b.name == name) return &b;
  return nullptr;
}

const LibOption* findOption(const LibBackend& b, const std::string& key) {
  for (const auto& o : b.options)
    if (o.name == key) return &o;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The built-in presets

struct RowField {
  std::string key, label, help, kind, placeholder, defaultValue;
  bool required = false;
  bool advanced = false;
  std::string needs;
};

struct Row {
  std::string id, label, backend, symbol, description;
  std::map<std::string, std::string> fixed;
  std::vector<RowField> fields;
};

std::map<std::string, std::string> r2Fixed() {
  return {{"provider", "Cloudflare"},
          {"region", "auto"},
          {"acl", "private"},
          {"no_check_bucket", "true"}};
}
std::map<std::string, std::string> garageFixed() {
  return {{"provider", "Other"}, {"force_path_style", "true"}};
}

// Built once, on first use.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"s3",
       "Amazon S3 & compatible",
       "s3",
       "externaldrive.connected.to.line.below",
       "AWS, MinIO, Garage, Wasabi, Backblaze B2 (S3 API), DigitalOcean Spaces, Hetzner and other "
       "S3 services.",
       {},
       {
           {"provider", "", "", "", "", "AWS", true},
           {"access_key_id", "Access key ID"},
           {"secret_access_key", "Secret access key", "", "secret"},
           {"region", "Region"},
           {"endpoint", "Endpoint", "", "", "https://s3.example.com"},
           // Servers on an address of their own (an IP address, a name without a name per
           // bucket) can't be reached as <bucket>.<server>.
           {"force_path_style", "Path-style addressing",
            "Reach buckets as <endpoint>/<bucket> instead of <bucket>.<endpoint>: needed by "
            "servers without an address per bucket, such as one on an IP address.",
            "bool", "", "false", false, true, "endpoint"},
       }},
      {"r2",
       "Cloudflare R2",
       "s3",
       "cloud",
       "R2 through its S3 API. Create an R2 API token in the Cloudflare dashboard.",
       r2Fixed(),
       {
           {"endpoint", "S3 API endpoint", "Shown on the R2 overview page and with your API token.",
            "", "https://<ACCOUNT_ID>.r2.cloudflarestorage.com", "", true},
           {"access_key_id", "Access key ID",
            "Leave both keys empty to use the API token below for everything."},
           {"secret_access_key", "Secret access key", "", "secret"},
           {"cloudflare_api_token", "Cloudflare API token",
            "Optional with keys. With Admin Read it lists buckets that bucket-scoped keys can't; "
            "with no keys, "
            "VantrelFS derives S3 keys from it (R2 Read & Write to change files).",
            "secret"},
       }},
      {"garage",
       "Garage",
       "s3",
       "shippingbox.and.arrow.backward",
       "A Garage server (DodezazAV's, or your own). With its admin API, VantrelFS also manages "
       "buckets, keys and "
       "the cluster.",
       garageFixed(),
       {
           {"endpoint", "S3 API URL", "", "", "http://garage.example.com:3900", "", true},
           {"region", "Region", "s3_region in garage.toml.", "text", "", "garage"},
           {"garage_admin_url", "Admin API URL",
            "Garage's admin API (port 3903 by default). With it and the token, VantrelFS manages "
            "the cluster and "
            "makes its own access key. For a cluster, list several nodes' URLs separated by "
            "commas: VantrelFS "
            "moves on to the next when one can't be reached.",
            "", "http://garage.example.com:3903"},
           {"garage_admin_token", "Admin token", "", "secret"},
           {"access_key_id", "Access key ID",
            "Leave the keys empty to have VantrelFS create its own key, \"VantrelFS\", through the "
            "admin API. That "
            "key gets read, write and owner on every bucket and lives in this computer's keyring: "
            "a broad "
            "credential, fine for an admin client but worth knowing on a production server. Enter "
            "a narrower key "
            "here to limit what VantrelFS can touch."},
           {"secret_access_key", "Secret access key", "", "secret"},
       }},
      {"sftp",
       "SFTP",
       "sftp",
       "terminal",
       "Any SSH server. Uses your SSH agent and checks the host key against known_hosts.",
       {},
       {
           {"host", "Host", "", "", "", "", true},
           {"port", "Port"},
           {"user", "User"},
           {"pass", "Password", "Leave empty to use a key or your SSH agent.", "secret"},
           {"key_file", "Private key file", "", "file", "~/.ssh/id_ed25519"},
           {"key_file_pass", "Key passphrase", "", "secret"},
           {"key_use_agent", "Use SSH agent"},
           {"known_hosts_file", "Known hosts file",
            "The server's host key must already be in this file (connect once with ssh). Clearing "
            "it turns host "
            "key checking off.",
            "file", "", "~/.ssh/known_hosts"},
       }},
      {"ftp",
       "FTP",
       "ftp",
       "network",
       "FTP and FTPS servers.",
       {},
       {
           {"host", "Host", "", "", "", "", true},
           {"port", "Port"},
           {"user", "User"},
           {"pass", "Password", "", "secret"},
           {"explicit_tls", "Explicit TLS (FTPES)", "", "", "", "true"},
           {"tls", "Implicit TLS (FTPS)"},
       }},
      {"webdav",
       "WebDAV",
       "webdav",
       "globe",
       "Nextcloud, ownCloud, SharePoint and other WebDAV servers.",
       {},
       {
           {"url", "URL", "", "", "https://cloud.example.com/remote.php/dav/files/me", "", true},
           {"vendor", "Vendor"},
           {"user", "User"},
           {"pass", "Password", "", "secret"},
           {"bearer_token", "Bearer token", "", "secret"},
       }},
      {"b2",
       "Backblaze B2",
       "b2",
       "flame",
       "B2 through its native API.",
       {},
       {
           {"account", "Application key ID", "", "", "", "", true},
           {"key", "Application key", "", "secret", "", "", true},
       }},
      {"gcs",
       "Google Cloud Storage",
       "google cloud storage",
       "cloud.fill",
       "GCS with a service account key file.",
       {},
       {
           {"service_account_file", "Service account key (JSON)", "", "file", "", "", true},
           {"project_number", "Project number"},
           {"bucket_policy_only", "Uniform bucket-level access"},
       }},
      {"azureblob",
       "Azure Blob Storage",
       "azureblob",
       "square.stack.3d.up",
       "Azure storage accounts, with an account key or a SAS URL.",
       {},
       {
           {"account", "Storage account"},
           {"key", "Account key", "", "secret"},
           {"sas_url", "SAS URL", "", "secret"},
       }},
      {"smb",
       "SMB",
       "smb",
       "server.rack",
       "Windows shares and NAS devices.",
       {},
       {
           {"host", "Host", "", "", "", "", true},
           {"user", "User"},
           {"pass", "Password", "", "secret"},
           {"domain", "Domain"},
       }},
  };
  return table;
}

Field mergeField(const LibBackend& backend, const Row& row, const RowField& rf) {
  Field f;
  if (const LibOption* o = findOption(backend, rf.key)) {
    f = fieldFromOption(*o);
  } else {
    f.key = rf.key;
    f.kind = "text";
  }
  f.advanced = rf.advanced;
  f.needs = rf.needs;
  auto prov = row.fixed.find("provider");
  if (prov != row.fixed.end() && !prov->second.empty()) {
    std::vector<Choice> kept;
    for (auto& c : f.choices) {
      if (!providerMatches(c.provider, prov->second)) continue;
      c.provider.clear();
      kept.push_back(std::move(c));
    }
    f.choices = std::move(kept);
    f.provider.clear();
  }
  if (!rf.label.empty()) f.label = rf.label;
  if (!rf.help.empty()) f.help = rf.help;
  if (!rf.kind.empty()) {
    f.kind = rf.kind;
    if (rf.kind == "text") f.choices.clear();
  }
  if (!rf.placeholder.empty()) f.placeholder = rf.placeholder;
  if (!rf.defaultValue.empty()) f.defaultValue = rf.defaultValue;
  f.required = f.required || rf.required;
  if (f.kind == "choice" && f.choices.empty()) f.kind = "text";
  return f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

Json toJson(const Choice& c) {
  Json j = Json::object();
  j["value"] = c.value;
  if (!c.label.empty()) j["label"] = c.label;
  if (!c.provider.empty()) j["provider"] = c.provider;
  return j;
}

Json toJson(const Field& f) {
  Json j = Json::object();
  j["key"] = f.key;
  j["label"] = f.label;
  if (!f.help.empty()) j["help"] = f.help;
  j["kind"] = f.kind;
  if (f.required) j["required"] = true;
  if (!f.defaultValue.empty()) j["default"] = f.defaultValue;
  if (!f.placeholder.empty()) j["placeholder"] = f.placeholder;
  if (!f.choices.empty()) j["choices"] = toJsonArray(f.choices);
  if (f.exclusive) j["exclusive"] = true;
  if (!f.provider.empty()) j["provider"] = f.provider;
  if (f.advanced) j["advanced"] = true;
  if (!f.needs.empty()) j["needs"] = f.needs;
  return j;
}

Json toJson(const Preset& p) {
  Json j = Json::object();
  j["id"] = p.id;
  j["label"] = p.label;
  j["description"] = p.description;
  j["backend"] = p.backend;
  j["symbol"] = p.symbol;
  j["fields"] = toJsonArray(p.fields);
  if (!p.fixed.empty()) j["fixed"] = p.fixed;  // std::map: keys ascending
  return j;
}

std::vector<LibBackend> parseProviders(const Json& reply) {
  const Json* list = reply.is_array() ? &reply : member(reply, "providers");
  std::vector<LibBackend> out;
  if (!list || !list->is_array()) return out;
  for (const Json& b : *list) {
    if (!b.is_object()) continue;
    LibBackend backend;
    backend.name = textMember(b, "Name");
    backend.description = textMember(b, "Description");
    backend.prefix = textMember(b, "Prefix");
    backend.hide = flagMember(b, "Hide");
    // Group same-named options, in the order each name first appears.
    std::vector<LibOption> all;
    if (const Json* opts = member(b, "Options"); opts && opts->is_array())
      for (const Json& o : *opts)
        if (o.is_object()) all.push_back(parseOption(o));
    std::vector<std::string> order;
    std::map<std::string, std::vector<const LibOption*>> copies;
    for (const auto& o : all) {
      auto& group = copies[o.name];
      if (group.empty()) order.push_back(o.name);
      group.push_back(&o);
    }
    for (const auto& name : order) backend.options.push_back(mergeCopies(copies[name]));
    out.push_back(std::move(backend));
  }
  return out;
}

Result<std::vector<LibBackend>> mergedLibraryBackends(const Context& ctx) {
  auto reply = library::Rclone::shared().providers(ctx);
  if (!reply) return reply.error();
  const Json* list = member(*reply, "providers");
  if (!list || !list->is_array()) return err("the storage library sent no list of backends");
  return parseProviders(*reply);
}

bool isSecret(const LibOption& o) {
  const std::string& n = o.name;
  if (o.isPassword) return true;
  if (!o.sensitive) return false;
  if ((startsWith(n, "sse_customer_key") && !endsWith(n, "_md5")) || n == "connection_string")
    return true;
  if (endsWith(n, "_file") || endsWith(n, "_id") || n == "account" || n == "user" || n == "host")
    return false;
  if (n == "key") return true;
  for (const char* word : {"secret", "token", "pass", "sas", "pem", "credentials"})
    if (contains(n, word)) return true;
  return endsWith(n, "_key");
}

std::string firstLine(const std::string& s) {
  std::string t = trim(s);
  size_t nl = t.find('\n');
  if (nl != std::string::npos) t = trim(t.substr(0, nl));
  return t;
}

std::string optionDefault(const LibOption& o) {
  if (o.defaultValue.is_null() && o.defaultStr.empty()) return "";
  std::string text = defaultText(o);
  if (!isYesNo(o) && (text == "0" || text == "false" || text == "off")) return "";
  return text;
}

Field fieldFromOption(const LibOption& o) {
  Field f;
  f.key = o.name;
  f.label = o.name;
  std::replace(f.label.begin(), f.label.end(), '_', ' ');
  f.help = firstLine(o.help);
  f.required = o.required;
  f.exclusive = o.exclusive;
  f.advanced = o.advanced;
  f.provider = o.provider;
  f.defaultValue = optionDefault(o);
  if (isSecret(o))
    f.kind = "secret";
  else if (isYesNo(o))
    f.kind = "bool";
  else if (isNumberType(o))
    f.kind = "number";
  else
    f.kind = "text";
  for (const auto& e : o.examples)
    f.choices.push_back(Choice{e.value, firstLine(e.label), e.provider});
  if (!f.choices.empty() && f.kind == "text") f.kind = "choice";
  return f;
}

std::vector<Preset> presetsFrom(const std::vector<LibBackend>& lib) {
  std::vector<Preset> out;
  for (const Row& row : rows()) {
    const LibBackend* backend = findBackend(lib, row.backend);
    if (!backend) continue;
    Preset p{row.id, row.label, row.description, row.backend, row.symbol, {}, row.fixed};
    for (const RowField& rf : row.fields) p.fields.push_back(mergeField(*backend, row, rf));
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<Preset> backendsFrom(const std::vector<LibBackend>& lib) {
  std::vector<Preset> out;
  for (const LibBackend& b : lib) {
    if (b.hide || b.name == "local") continue;
    Preset p{"custom", b.name, firstLine(b.description), b.name, "shippingbox", {}, {}};
    for (const LibOption& o : b.options)
      if (!o.hidden) p.fields.push_back(fieldFromOption(o));
    out.push_back(std::move(p));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Preset& a, const Preset& b) { return a.backend < b.backend; });
  return out;
}

std::optional<Preset> presetFor(const std::vector<LibBackend>& lib, const std::string& id) {
  for (auto& p : presetsFrom(lib))
    if (p.id == id) return std::move(p);
  return std::nullopt;
}

std::set<std::string> secretOptionKeys(const std::vector<LibBackend>& lib,
                                       const std::string& backend, const std::string& presetId) {
  std::set<std::string> keys;
  if (auto p = presetFor(lib, presetId))
    for (const auto& f : p->fields)
      if (f.kind == "secret") keys.insert(f.key);
  if (const LibBackend* b = findBackend(lib, backend))
    for (const auto& o : b->options)
      if (isSecret(o)) keys.insert(o.name);
  return keys;
}

bool providerMatches(const std::string& filter, const std::string& provider) {
  // Like the library: an empty filter, or no provider chosen yet, matches.
  if (filter.empty() || provider.empty()) return true;
  bool negate = filter[0] == '!';
  std::string list = negate ? filter.substr(1) : filter;
  bool named = false;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    if (list.compare(start, comma - start, provider) == 0) {
      named = true;
      break;
    }
    start = comma + 1;
  }
  return named != negate;
}

const std::regex& r2EndpointPattern() {
  // Anchored at the start only: a path or port after the host still matches.
  static const std::regex pattern(
      R"(^(?:https?://)?([0-9a-f]{32})\.(?:([a-z]+)\.)?r2\.cloudflarestorage\.com)",
      std::regex::ECMAScript | std::regex::optimize);
  return pattern;
}

std::string r2Account(const std::string& endpoint) {
  std::string s = trim(endpoint);
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::smatch m;
  if (!std::regex_search(s, m, r2EndpointPattern(), std::regex_constants::match_continuous))
    return "";
  return m[1].str();
}

std::string r2Jurisdiction(const std::string& endpoint) {
  std::string s = toLower(trim(endpoint));
  std::smatch m;
  if (!std::regex_search(s, m, r2EndpointPattern(), std::regex_constants::match_continuous))
    return "";
  return m[2].str();
}

Result<std::vector<LibBackend>> libraryBackends(const Context& ctx) {
  static std::mutex mu;
  static std::optional<std::vector<LibBackend>> cached;
  {
    std::lock_guard<std::mutex> lk(mu);
    if (cached) return *cached;
  }
  auto reply = rcfg::providers(ctx);
  if (!reply) return reply.error();
  auto parsed = parseProviders(*reply);
  std::lock_guard<std::mutex> lk(mu);
  cached = parsed;
  return parsed;
}

bool supported(const std::string& backend) {
  return rcfg::backend(Context::background(), backend).ok();
}

}  // namespace vfs::engine
