// An S3 bucket's settings ("bucket.get", "bucket.update") with its CORS and lifecycle rules, and
// an object's headers and metadata ("object.meta", "object.setMeta").
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "Client/Codec.h"

namespace vfsapp {

struct CORSRule {
  std::optional<QString> id;
  QStringList allowedOrigins;
  QStringList allowedMethods;
  std::optional<QStringList> allowedHeaders;
  std::optional<QStringList> exposeHeaders;
  std::optional<qint32> maxAgeSeconds;

  static void members(auto& self, auto& v) {
    v("id", self.id);
    v("allowedOrigins", self.allowedOrigins);
    v("allowedMethods", self.allowedMethods);
    v("allowedHeaders", self.allowedHeaders);
    v("exposeHeaders", self.exposeHeaders);
    v("maxAgeSeconds", self.maxAgeSeconds);
  }
  bool operator==(const CORSRule&) const = default;
};

struct LifecycleRule {
  QString id;  // may be empty
  bool enabled = false;
  QString prefix;
  std::optional<qint32> expirationDays;
  std::optional<qint32> noncurrentExpirationDays;
  std::optional<qint32> abortIncompleteDays;
  std::optional<qint32> transitionDays;
  std::optional<QString> transitionStorageClass;
  // Which rule on the bucket this was read from; handed back untouched in a save. Absent for a
  // new rule.
  std::optional<QString> identity;
  // What the rule also uses that these fields can't show ("a tag filter", …); only its name,
  // Enabled and Remove are offered for such a rule.
  std::optional<QStringList> notShown;

  static void members(auto& self, auto& v) {
    v("id", self.id);
    v("enabled", self.enabled);
    v("prefix", self.prefix);
    v("expirationDays", self.expirationDays);
    v("noncurrentExpirationDays", self.noncurrentExpirationDays);
    v("abortIncompleteDays", self.abortIncompleteDays);
    v("transitionDays", self.transitionDays);
    v("transitionStorageClass", self.transitionStorageClass);
    v("identity", self.identity);
    v("notShown", self.notShown);
  }
  bool operator==(const LifecycleRule&) const = default;
};

struct BucketSettings {
  QString bucket;
  std::optional<QString> region;
  QList<CORSRule> cors;
  QList<LifecycleRule> lifecycle;
  QString policy;
  QString versioning;               // "Enabled", "Suspended" or empty
  std::optional<StringMap> errors;  // part name to why it couldn't be read
  std::optional<StringMap> stamps;  // part name to a digest of it as read; sent back in a save

  static void members(auto& self, auto& v) {
    v("bucket", self.bucket);
    v("region", self.region);
    v("cors", self.cors);
    v("lifecycle", self.lifecycle);
    v("policy", self.policy);
    v("versioning", self.versioning);
    v("errors", self.errors);
    v("stamps", self.stamps);
  }
};

struct ObjectMeta {
  QString contentType;
  QString cacheControl;
  QString contentDisposition;
  QString contentEncoding;
  QString contentLanguage;
  StringMap metadata;
  std::optional<QString> etag;
  std::optional<QString> storageClass;
  std::optional<QString> versionId;
  qint64 size = 0;
  std::optional<Timestamp> lastModified;

  static void members(auto& self, auto& v) {
    v("contentType", self.contentType);
    v("cacheControl", self.cacheControl);
    v("contentDisposition", self.contentDisposition);
    v("contentEncoding", self.contentEncoding);
    v("contentLanguage", self.contentLanguage);
    v("metadata", self.metadata);
    v("etag", self.etag);
    v("storageClass", self.storageClass);
    v("versionId", self.versionId);
    v("size", self.size);
    v("lastModified", self.lastModified);
  }
  bool operator==(const ObjectMeta&) const = default;
};

inline size_t qHash(const CORSRule& r, size_t seed = 0) { return codec::hashRecord(r, seed); }
inline size_t qHash(const LifecycleRule& r, size_t seed = 0) { return codec::hashRecord(r, seed); }
inline size_t qHash(const ObjectMeta& m, size_t seed = 0) { return codec::hashRecord(m, seed); }

}  // namespace vfsapp
