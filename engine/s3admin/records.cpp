/*
 * Converts the settings and metadata records to JSON and back. Each toJson has a decode that reads
 * the same key names, so a key must be changed in both. Updates are only decoded, and for their
 * rule lists they keep apart a part that wasn't sent from one sent empty, since the first means
 * untouched and the second means removal. Problems are collected in the Decoder passed along, not
 * returned.
 */
#include "s3admin/records.h"

namespace vfs::s3admin {

namespace {

// Reads the time as text first, so that a missing or empty one leaves out as it was. Text that
// doesn't parse is rejected under its key and also leaves out unchanged.
void decodeTime(Decoder& d, const char* key, SysTime& out) {
  std::optional<std::string> text;
  d.get(key, text);
  if (!d.ok() || !text || text->empty()) return;
  auto t = parseRFC3339(*text);
  if (!t) {
    d.reject(key, "not an RFC 3339 time");
    return;
  }
  out = *t;
}

// A list of rules under key; absent or null leaves rules as they are.
template <class Rule>
void decodeRules(Decoder& d, const char* key, std::vector<Rule>& rules) {
  // The decode called here is picked by the type of Rule, so a new kind of rule needs its own
  // overload.
  d.array(key, rules, [](Decoder& sub, Rule& r) { decode(sub, r); });
}

// A list of rules in an update counts when raw (the member as sent) is present and not null;
// an empty list is present (it removes that part).
template <class Rule>
void decodeRules(Decoder& d, const char* key, const std::optional<Json>& raw,
                 std::optional<std::vector<Rule>>& rules) {
  // Returning here leaves the optional empty, which means untouched. With [] the code goes on and
  // stores an empty list, which removes the rules.
  if (!raw || raw->is_null()) return;
  std::vector<Rule> list;
  decodeRules(d, key, list);
  rules = std::move(list);
}

}  // namespace

// Origins and methods are written even when empty, so a reader can count on both keys.
Json toJson(const CORSRule& r) {
  Json j = Json::object();
  if (!r.id.empty()) j["id"] = r.id;
  j["allowedOrigins"] = r.allowedOrigins;
  j["allowedMethods"] = r.allowedMethods;
  if (!r.allowedHeaders.empty()) j["allowedHeaders"] = r.allowedHeaders;
  if (!r.exposeHeaders.empty()) j["exposeHeaders"] = r.exposeHeaders;
  if (r.maxAgeSeconds) j["maxAgeSeconds"] = *r.maxAgeSeconds;
  return j;
}

// The id, the enabled flag and the prefix are written in any case. For the numbers 0 means not
// set: a rule with only expirationDays 30 gets that key and none of the other three.
Json toJson(const LifecycleRule& r) {
  Json j = Json::object();
  j["id"] = r.id;
  j["enabled"] = r.enabled;
  j["prefix"] = r.prefix;
  if (r.expirationDays != 0) j["expirationDays"] = r.expirationDays;
  if (r.noncurrentExpirationDays != 0) j["noncurrentExpirationDays"] = r.noncurrentExpirationDays;
  if (r.abortIncompleteDays != 0) j["abortIncompleteDays"] = r.abortIncompleteDays;
  if (r.transitionDays != 0) j["transitionDays"] = r.transitionDays;
  if (!r.transitionStorageClass.empty()) j["transitionStorageClass"] = r.transitionStorageClass;
  if (!r.identity.empty()) j["identity"] = r.identity;
  if (!r.notShown.empty()) j["notShown"] = r.notShown;
  return j;
}

// The two lists, policy and versioning are written even when empty. A reader therefore has to look
// in errors to tell a part that is empty from one that couldn't be read.
Json toJson(const BucketSettings& s) {
  Json j = Json::object();
  j["bucket"] = s.bucket;
  if (!s.region.empty()) j["region"] = s.region;
  j["cors"] = toJsonArray(s.cors);
  j["lifecycle"] = toJsonArray(s.lifecycle);
  j["policy"] = s.policy;
  j["versioning"] = s.versioning;
  if (!s.errors.empty()) j["errors"] = s.errors;
  if (!s.stamps.empty()) j["stamps"] = s.stamps;
  return j;
}

// The five headers, metadata and size are there even when empty or 0, while the tag, class and
// version are dropped when empty.
Json toJson(const ObjectMeta& m) {
  Json j = Json::object();
  j["contentType"] = m.contentType;
  j["cacheControl"] = m.cacheControl;
  j["contentDisposition"] = m.contentDisposition;
  j["contentEncoding"] = m.contentEncoding;
  j["contentLanguage"] = m.contentLanguage;
  j["metadata"] = m.metadata;
  if (!m.etag.empty()) j["etag"] = m.etag;
  if (!m.storageClass.empty()) j["storageClass"] = m.storageClass;
  if (!m.versionId.empty()) j["versionId"] = m.versionId;
  j["size"] = m.size;
  // The zero time stands for unknown: headObject leaves it when the date is absent or can't be
  // parsed.
  if (m.lastModified != SysTime{}) j["lastModified"] = formatUTC(m.lastModified);
  return j;
}

void decode(Decoder& d, CORSRule& r) {
  d.get("id", r.id)
      .get("allowedOrigins", r.allowedOrigins)
      .get("allowedMethods", r.allowedMethods)
      .get("allowedHeaders", r.allowedHeaders)
      .get("exposeHeaders", r.exposeHeaders)
      .get("maxAgeSeconds", r.maxAgeSeconds);
}

void decode(Decoder& d, LifecycleRule& r) {
  d.get("id", r.id)
      .get("enabled", r.enabled)
      .get("prefix", r.prefix)
      .get("expirationDays", r.expirationDays)
      .get("noncurrentExpirationDays", r.noncurrentExpirationDays)
      .get("abortIncompleteDays", r.abortIncompleteDays)
      .get("transitionDays", r.transitionDays)
      .get("transitionStorageClass", r.transitionStorageClass)
      .get("identity", r.identity)
      .get("notShown", r.notShown);
}

// These lists are plain vectors, so here a missing list and an empty one can't be told apart,
// unlike in a BucketUpdate.
void decode(Decoder& d, BucketSettings& s) {
  d.get("bucket", s.bucket).get("region", s.region);
  decodeRules(d, "cors", s.cors);
  decodeRules(d, "lifecycle", s.lifecycle);
  d.get("policy", s.policy)
      .get("versioning", s.versioning)
      .get("errors", s.errors)
      .get("stamps", s.stamps);
}

void decode(Decoder& d, ObjectMeta& m) {
  d.get("contentType", m.contentType)
      .get("cacheControl", m.cacheControl)
      .get("contentDisposition", m.contentDisposition)
      .get("contentEncoding", m.contentEncoding)
      .get("contentLanguage", m.contentLanguage)
      .get("metadata", m.metadata)
      .get("etag", m.etag)
      .get("storageClass", m.storageClass)
      .get("versionId", m.versionId)
      .get("size", m.size);
  // The time travels as text, as toJson wrote it, so it needs its own parsing step.
  decodeTime(d, "lastModified", m.lastModified);
}

void decode(Decoder& d, BucketUpdate& u) {
  d.get("connection", u.connection).get("path", u.path);
  std::optional<Json> cors, lifecycle;
  // The raw members are fetched first because the decoded vectors alone wouldn't show whether a
  // list was sent. For {"cors": []} u.cors holds an empty list and u.lifecycle stays without a
  // value.
  d.raw("cors", cors).raw("lifecycle", lifecycle);
  decodeRules(d, "cors", cors, u.cors);
  decodeRules(d, "lifecycle", lifecycle, u.lifecycle);
  d.get("policy", u.policy).get("versioning", u.versioning).get("stamps", u.stamps);
}

void decode(Decoder& d, MetaUpdate& u) {
  d.get("connection", u.connection).get("path", u.path);
  // Uses the decode for a full ObjectMeta, so fields such as size or etag are accepted too;
  // writeObjectMeta takes only the five headers and the user metadata from the record.
  d.object("meta", [&](Decoder& sub) { decode(sub, u.meta); });
}

}  // namespace vfs::s3admin
