// The plain records of bucket settings and object metadata, with their JSON forms (these travel
// over JSON-RPC: keys in the order below, empty optional members left out).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/timefmt.h"

namespace vfs::s3admin {

struct CORSRule {
  std::string id;                           // "id", left out when empty
  std::vector<std::string> allowedOrigins;  // "allowedOrigins"
  std::vector<std::string> allowedMethods;  // "allowedMethods"
  std::vector<std::string> allowedHeaders;  // "allowedHeaders", left out when empty
  std::vector<std::string> exposeHeaders;   // "exposeHeaders", left out when empty
  std::optional<int64_t> maxAgeSeconds;     // "maxAgeSeconds", left out when absent (0 is kept)

  bool operator==(const CORSRule&) const = default;
};

struct LifecycleRule {
  std::string id;
  bool enabled = false;
  std::string prefix;      // empty: the whole bucket
  int expirationDays = 0;  // the four numbers and the class are left out when 0 / empty
  int noncurrentExpirationDays = 0;
  int abortIncompleteDays = 0;
  int transitionDays = 0;
  std::string transitionStorageClass;
  // Which rule on the bucket this record was read from ("identity", left out when empty): a
  // digest of the rule's stored form and its occurrence. A new rule has none. A save hands it
  // back untouched: a rule the record can't hold all of is copied from the bucket by it.
  std::string identity;
  // What the rule also uses that the record can't hold, as words for the user ("notShown", left
  // out when empty; only read from the bucket, ignored in a save).
  std::vector<std::string> notShown;

  bool operator==(const LifecycleRule&) const = default;
};

struct BucketSettings {
  std::string bucket;
  std::string region;  // left out when empty
  std::vector<CORSRule> cors;
  std::vector<LifecycleRule> lifecycle;
  std::string policy;
  std::string versioning;  // "Enabled", "Suspended" or empty
  std::map<std::string, std::string>
      errors;  // part ("cors", "lifecycle", "policy", "versioning") → text
  // part ("cors", "lifecycle", "policy") → a digest of that part as read ("stamps", left out
  // when empty); a part that couldn't be read has none.
  std::map<std::string, std::string> stamps;
};

struct ObjectMeta {
  std::string contentType;
  std::string cacheControl;
  std::string contentDisposition;
  std::string contentEncoding;
  std::string contentLanguage;
  std::map<std::string, std::string> metadata;  // user metadata without "x-amz-meta-"
  std::string etag;                             // without quotes; left out when empty
  std::string storageClass;                     // left out when empty
  std::string versionId;                        // left out when empty
  int64_t size = 0;
  SysTime lastModified{};  // left out when zero
};

// The parameters of a settings change: a bucket location and the parts to write (absent:
// untouched).
struct BucketUpdate {
  std::string connection;
  std::string path;
  std::optional<std::vector<CORSRule>> cors;
  std::optional<std::vector<LifecycleRule>> lifecycle;
  std::optional<std::string> policy;
  std::optional<bool> versioning;
  // part → the stamp it had when the caller read it: the part is read again before it is
  // written and nothing is written when it changed since ("stamps", optional).
  std::map<std::string, std::string> stamps;
};

// The parameters of a metadata change: an object location and the new headers and user metadata.
struct MetaUpdate {
  std::string connection;
  std::string path;
  ObjectMeta meta;
};

Json toJson(const CORSRule& r);
Json toJson(const LifecycleRule& r);
Json toJson(const BucketSettings& s);
Json toJson(const ObjectMeta& m);

void decode(Decoder& d, CORSRule& r);
void decode(Decoder& d, LifecycleRule& r);
void decode(Decoder& d, BucketSettings& s);
void decode(Decoder& d, ObjectMeta& m);
void decode(Decoder& d, BucketUpdate& u);
void decode(Decoder& d, MetaUpdate& u);

}  // namespace vfs::s3admin
