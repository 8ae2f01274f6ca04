// The records of key management: what a connection offers, its access keys, and the params of
// the keys.* methods.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "base/timefmt.h"

namespace vfs::engine {

struct StorageAdmin {
  std::string provider;  // "aws", "r2" or "s3"
  std::string keys;      // "iam", "r2" or empty
  std::string keysNote;
  std::string region;
  std::string currentKey;
};
Json toJson(const StorageAdmin& a);

struct AccessKey {
  std::string id, name, status;
  SysTime created{}, lastUsed{}, expires{};
  std::string user, scope, owner;
};
Json toJson(const AccessKey& k);

struct NewKey {
  AccessKey key;
  std::string secret;
  std::string token;
};
Json toJson(const NewKey& k);

struct KeyRequest {
  std::string connection, name, user, access;
  std::vector<std::string> buckets;
};
void decode(Decoder& d, KeyRequest& r);

struct KeyRef {
  std::string connection, id, user, owner;
  bool active = false;  // keys.setActive only
};
void decode(Decoder& d, KeyRef& r);

}  // namespace vfs::engine
