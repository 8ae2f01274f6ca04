/*
 * Turns key records into JSON for replies and fills the key request records from decoded params.
 * Optional text and times are left out when unset, so a reader of the JSON has to accept missing
 * members. NewKey's JSON starts from AccessKey's, so a member added there appears in both.
 */
#include "engine/providers/keyrecords.h"

namespace vfs::engine {

namespace {

// A default SysTime means "not set": a key whose last use is unknown gets no "lastUsed" member.
void putTime(Json& j, const char* key, SysTime t) {
  if (t != SysTime{}) j[key] = formatUTC(t);
}

}  // namespace

Json toJson(const StorageAdmin& a) {
  Json j = {{"provider", a.provider}, {"keys", a.keys}};
  if (!a.keysNote.empty()) j["keysNote"] = a.keysNote;
  if (!a.region.empty()) j["region"] = a.region;
  if (!a.currentKey.empty()) j["currentKey"] = a.currentKey;
  return j;
}

Json toJson(const AccessKey& k) {
  Json j = {{"id", k.id}, {"name", k.name}, {"status", k.status}};
  putTime(j, "created", k.created);
  putTime(j, "lastUsed", k.lastUsed);
  putTime(j, "expires", k.expires);
  if (!k.user.empty()) j["user"] = k.user;
  if (!k.scope.empty()) j["scope"] = k.scope;
  if (!k.owner.empty()) j["owner"] = k.owner;
  return j;
}

// The secret joins the key's own members in one flat object.
Json toJson(const NewKey& k) {
  Json j = toJson(k.key);
  j["secret"] = k.secret;
  if (!k.token.empty()) j["token"] = k.token;
  return j;
}

void decode(Decoder& d, KeyRequest& r) {
  d.get("connection", r.connection).get("name", r.name).get("user", r.user).get("access", r.access);
  d.get("buckets", r.buckets);
}

void decode(Decoder& d, KeyRef& r) {
  d.get("connection", r.connection).get("id", r.id).get("user", r.user).get("owner", r.owner);
  d.get("active", r.active);
}

}  // namespace vfs::engine
