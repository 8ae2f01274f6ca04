/*
 * Reads and changes how an R2 bucket is exposed to the public, through its managed domain and its
 * custom domains. Each r2 operation first gets the account, token and jurisdiction from r2Admin,
 * then sends its requests under the bucket's path with cfDo, and passes a failure there through
 * r2TokenHint. Adding a domain takes an extra step: cfZoneFor must find the zone id before the
 * POST, which carries it. Nothing is kept between calls, so a caller sees a change by reading
 * again with r2PublicAccess.
 */
#include "engine/providers/r2domains.h"

#include "base/jsonread.h"
#include "base/strings.h"
#include "engine/providers/cloudflare.h"
#include "engine/providers/r2.h"

namespace vfs::engine {

namespace {

// Both parts are escaped because they come from the connection and the caller and must each stay
// one path segment.
std::string bucketPath(const R2Access& a, const std::string& bucket) {
  return "/accounts/" + cfEscape(a.account) + "/r2/buckets/" + cfEscape(bucket);
}

}  // namespace

Json toJson(const R2Domain& d) {
  Json j = {{"domain", d.domain}, {"enabled", d.enabled}};
  // The optional texts are left out when empty, so a reader of the JSON must expect these keys to
  // be absent.
  if (!d.zoneName.empty()) j["zoneName"] = d.zoneName;
  if (!d.minTLS.empty()) j["minTLS"] = d.minTLS;
  if (!d.ownership.empty()) j["ownership"] = d.ownership;
  if (!d.ssl.empty()) j["ssl"] = d.ssl;
  return j;
}

Json toJson(const R2Public& p) {
  // Starts as an array so that a bucket without custom domains gives [] and not null.
  Json custom = Json::array();
  for (const auto& d : p.custom) custom.push_back(toJson(d));
  return Json{
      {"managedDomain", p.managedDomain}, {"managedEnabled", p.managedEnabled}, {"custom", custom}};
}

Result<R2Public> r2PublicAccess(const Context& ctx, const std::string& connection,
                                const std::string& bucket) {
  auto admin = r2Admin(ctx, connection);
  if (!admin) return admin.error();
  std::string base = bucketPath(*admin, bucket);
  Json managed, custom;
  // The managed and custom domains come from two requests. If either fails the whole read fails,
  // so a caller never gets half a picture. The jurisdiction goes with both, as a bucket is known
  // only within its own.
  auto m = cfDo(ctx, "GET", admin->token, base + "/domains/managed", nullptr, &managed,
                admin->jurisdiction);
  if (!m) return r2TokenHint(m.error());
  auto c = cfDo(ctx, "GET", admin->token, base + "/domains/custom", nullptr, &custom,
                admin->jurisdiction);
  if (!c) return r2TokenHint(c.error());
  R2Public p;
  p.managedDomain = jsonText(managed, "domain");
  p.managedEnabled = jsonFlag(managed, "enabled");
  // A reply that isn't an object, or whose "domains" isn't an array, gives an empty custom list,
  // not an error.
  auto domains = custom.is_object() ? custom.find("domains") : custom.end();
  if (domains != custom.end() && domains->is_array()) {
    for (const auto& d : *domains) {
      R2Domain r;
      r.domain = jsonText(d, "domain");
      r.enabled = jsonFlag(d, "enabled");
      r.zoneName = jsonText(d, "zoneName");
      r.minTLS = jsonText(d, "minTLS");
      // The ownership and ssl states are nested under "status"; without it both stay empty and
      // toJson drops them.
      if (auto s = d.find("status"); s != d.end()) {
        r.ownership = jsonText(*s, "ownership");
        r.ssl = jsonText(*s, "ssl");
      }
      p.custom.push_back(std::move(r));
    }
  }
  return p;
}

Status r2SetManaged(const Context& ctx, const std::string& connection, const std::string& bucket,
                    bool enabled) {
  auto admin = r2Admin(ctx, connection);
  if (!admin) return admin.error();
  Json body = {{"enabled", enabled}};
  auto r = cfDo(ctx, "PUT", admin->token, bucketPath(*admin, bucket) + "/domains/managed", &body,
                nullptr, admin->jurisdiction);
  if (!r) return r2TokenHint(r.error());
  return Status::success();
}

Status r2AddDomain(const Context& ctx, const std::string& connection, const std::string& bucket,
                   const std::string& domain) {
  auto admin = r2Admin(ctx, connection);
  if (!admin) return admin.error();
  std::string name = trim(domain);
  // One dot goes after trimming and before the empty check, so " . " becomes "." and then "",
  // which is refused below.
  if (!name.empty() && name.back() == '.') name.pop_back();
  name = toLower(name);
  // A slash, colon or inner space means a URL, a port or a typing slip. Refusing it here saves the
  // zone requests.
  if (name.empty() || name.find_first_of("/: ") != std::string::npos)
    return err("enter a domain name, like files.example.com");
  // Returned without r2TokenHint, since cfZoneFor words its own advice about the zone permission.
  auto zone = cfZoneFor(ctx, admin->account, admin->token, name);
  if (!zone) return zone.error();
  Json body = {{"domain", name}, {"zoneId", *zone}, {"enabled", true}};
  auto r = cfDo(ctx, "POST", admin->token, bucketPath(*admin, bucket) + "/domains/custom", &body,
                nullptr, admin->jurisdiction);
  if (!r) return r2TokenHint(r.error());
  return Status::success();
}

Status r2SetDomain(const Context& ctx, const std::string& connection, const std::string& bucket,
                   const std::string& domain, bool enabled) {
  auto admin = r2Admin(ctx, connection);
  if (!admin) return admin.error();
  Json body = {{"enabled", enabled}};
  // The domain is used as given, without the trimming and lower-casing of r2AddDomain, so pass the
  // name as r2PublicAccess lists it.
  auto r = cfDo(ctx, "PUT", admin->token,
                bucketPath(*admin, bucket) + "/domains/custom/" + cfEscape(domain), &body, nullptr,
                admin->jurisdiction);
  if (!r) return r2TokenHint(r.error());
  return Status::success();
}

Status r2RemoveDomain(const Context& ctx, const std::string& connection, const std::string& bucket,
                      const std::string& domain) {
  auto admin = r2Admin(ctx, connection);
  if (!admin) return admin.error();
  auto r = cfDo(ctx, "DELETE", admin->token,
                bucketPath(*admin, bucket) + "/domains/custom/" + cfEscape(domain), nullptr,
                nullptr, admin->jurisdiction);
  if (!r) return r2TokenHint(r.error());
  return Status::success();
}

Result<std::string> cfZoneFor(const Context& ctx, const std::string& account,
                              const std::string& token, const std::string& domain) {
  std::vector<std::string> labels;
  // Splits at the dots: "files.example.com" has them at 5 and 13, giving "files", "example" and
  // "com". The last label is pushed before the loop ends.
  for (size_t start = 0;;) {
    size_t dot = domain.find('.', start);
    labels.push_back(
        domain.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  // Each round drops one label from the left and asks once: "files.example.com", then
  // "example.com". Two labels must remain, so a single-label name sends no request and goes
  // straight to the error below.
  for (size_t first = 0; first + 2 <= labels.size(); first++) {
    std::string candidate;
    for (size_t i = first; i < labels.size(); i++) candidate += (i == first ? "" : ".") + labels[i];
    Json zones;
    auto r = cfDo(ctx, "GET", token,
                  "/zones?account.id=" + cfEscape(account) + "&name=" + cfEscape(candidate),
                  nullptr, &zones);
    if (!r) {
      // A cancelled call is passed on untouched, so that callers can still recognise it and the
      // permission advice isn't added.
      if (r.error().cancelled) return r.error();
      return err(r.error().message +
                 ". Finding the domain's zone needs Zone Read on the Cloudflare API token");
    }
    if (!zones.is_array()) continue;
    // The name must match exactly, byte for byte, so the domain has to arrive in lower case, as
    // r2AddDomain passes it. A zone without an id is passed over.
    for (const auto& z : zones)
      if (jsonText(z, "name") == candidate && !jsonText(z, "id").empty()) return jsonText(z, "id");
  }
  return err(
      domain +
      " isn't in a zone of this Cloudflare account; R2 custom domains must be (add the zone to "
      "Cloudflare first)");
}

}  // namespace vfs::engine
