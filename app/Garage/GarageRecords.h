// The answers of a Garage cluster's admin API (version 2) as the Garage administration panes read
// them, the permission flags they also send, and the display rules the panes share.
//
// Member names are Garage's own, matched with case. A required member missing or null, a value of
// the wrong type or an integer that isn't a whole signed 64-bit number fails the whole answer;
// an optional member missing or null is absent; members not listed are ignored, so newer Garage
// versions decode unchanged. Garage v2.0 calls the health's storageNodesUp "storageNodesOk":
// either is read.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "Client/Codec.h"
#include "Client/Timestamp.h"

namespace vfsapp::garage {

// Any answer, null included: the result of calls whose answer nobody reads.
struct AnyDecodable {
  bool operator==(const AnyDecodable&) const = default;
};
void read(const Json& j, AnyDecodable& out, const QString& path);

// The permission flags of one key on one bucket; always written with all three booleans.
struct GPerms {
  bool read = false;
  bool write = false;
  bool owner = false;
  static void members(auto& self, auto& v) {
    v("read", self.read);
    v("write", self.write);
    v("owner", self.owner);
  }
  bool operator==(const GPerms&) const = default;
};

struct GHealth {
  QString status;
  qint64 knownNodes = 0;
  qint64 connectedNodes = 0;
  qint64 storageNodes = 0;
  qint64 storageNodesUp = 0;  // "storageNodesOk" in Garage v2.0
  qint64 partitions = 0;
  qint64 partitionsQuorum = 0;
  qint64 partitionsAllOk = 0;
  bool operator==(const GHealth&) const = default;
};
void read(const Json& j, GHealth& out, const QString& path);
Json write(const GHealth& health);

struct GPartition {
  qint64 available = 0;
  qint64 total = 0;
  static void members(auto& self, auto& v) {
    v("available", self.available);
    v("total", self.total);
  }
  bool operator==(const GPartition&) const = default;
};

struct GNodeRole {
  QString zone;
  std::optional<qint64> capacity;
  std::optional<QStringList> tags;
  static void members(auto& self, auto& v) {
    v("zone", self.zone);
    v("capacity", self.capacity);
    v("tags", self.tags);
  }
  bool operator==(const GNodeRole&) const = default;
};

struct GNode {
  QString id;
  std::optional<QString> garageVersion;
  std::optional<QString> addr;
  std::optional<QString> hostname;
  bool isUp = false;
  std::optional<GNodeRole> role;
  std::optional<bool> draining;
  std::optional<GPartition> dataPartition;
  static void members(auto& self, auto& v) {
    v("id", self.id);
    v("garageVersion", self.garageVersion);
    v("addr", self.addr);
    v("hostname", self.hostname);
    v("isUp", self.isUp);
    v("role", self.role);
    v("draining", self.draining);
    v("dataPartition", self.dataPartition);
  }
  bool operator==(const GNode&) const = default;
  const QString& identity() const { return id; }
  // The hostname when present (even empty), else the first 16 characters of the id.
  QString name() const;
};

struct GStatus {
  qint64 layoutVersion = 0;
  QList<GNode> nodes;
  static void members(auto& self, auto& v) {
    v("layoutVersion", self.layoutVersion);
    v("nodes", self.nodes);
  }
  bool operator==(const GStatus&) const = default;
};

struct GLocalAlias {
  QString accessKeyId;
  QString alias;
  static void members(auto& self, auto& v) {
    v("accessKeyId", self.accessKeyId);
    v("alias", self.alias);
  }
  bool operator==(const GLocalAlias&) const = default;
};

struct GBucketSummary {
  QString id;
  std::optional<QString> created;
  QStringList globalAliases;
  QList<GLocalAlias> localAliases;
  static void members(auto& self, auto& v) {
    v("id", self.id);
    v("created", self.created);
    v("globalAliases", self.globalAliases);
    v("localAliases", self.localAliases);
  }
  bool operator==(const GBucketSummary&) const = default;
  const QString& identity() const { return id; }
  // The first global alias, else the first local alias, else the first 12 characters of the id.
  QString displayName() const;
};

struct GBucketKey {
  QString accessKeyId;
  QString name;
  GPerms permissions;
  QStringList bucketLocalAliases;
  static void members(auto& self, auto& v) {
    v("accessKeyId", self.accessKeyId);
    v("name", self.name);
    v("permissions", self.permissions);
    v("bucketLocalAliases", self.bucketLocalAliases);
  }
  bool operator==(const GBucketKey&) const = default;
  const QString& identity() const { return accessKeyId; }
  // The name, or the access key id when the name is empty.
  QString shownName() const { return name.isEmpty() ? accessKeyId : name; }
};

struct GWebsite {
  std::optional<QString> indexDocument;
  std::optional<QString> errorDocument;
  static void members(auto& self, auto& v) {
    v("indexDocument", self.indexDocument);
    v("errorDocument", self.errorDocument);
  }
  bool operator==(const GWebsite&) const = default;
};

struct GQuotas {
  std::optional<qint64> maxSize;
  std::optional<qint64> maxObjects;
  static void members(auto& self, auto& v) {
    v("maxSize", self.maxSize);
    v("maxObjects", self.maxObjects);
  }
  bool operator==(const GQuotas&) const = default;
};

struct GBucketInfo {
  QString id;
  std::optional<QString> created;
  QStringList globalAliases;
  bool websiteAccess = false;
  std::optional<GWebsite> websiteConfig;
  QList<GBucketKey> keys;
  qint64 objects = 0;
  qint64 bytes = 0;
  std::optional<qint64> unfinishedUploads;
  GQuotas quotas;
  static void members(auto& self, auto& v) {
    v("id", self.id);
    v("created", self.created);
    v("globalAliases", self.globalAliases);
    v("websiteAccess", self.websiteAccess);
    v("websiteConfig", self.websiteConfig);
    v("keys", self.keys);
    v("objects", self.objects);
    v("bytes", self.bytes);
    v("unfinishedUploads", self.unfinishedUploads);
    v("quotas", self.quotas);
  }
  bool operator==(const GBucketInfo&) const = default;
};

struct GKeySummary {
  QString id;
  QString name;
  std::optional<QString> created;
  std::optional<QString> expiration;
  std::optional<bool> expired;
  static void members(auto& self, auto& v) {
    v("id", self.id);
    v("name", self.name);
    v("created", self.created);
    v("expiration", self.expiration);
    v("expired", self.expired);
  }
  bool operator==(const GKeySummary&) const = default;
  const QString& identity() const { return id; }
  // The name, or the id when the name is empty.
  QString shownName() const { return name.isEmpty() ? id : name; }
};

struct GKeyPermissions {
  bool createBucket = false;
  static void members(auto& self, auto& v) { v("createBucket", self.createBucket); }
  bool operator==(const GKeyPermissions&) const = default;
};

struct GKeyBucket {
  QString id;
  QStringList globalAliases;
  QStringList localAliases;
  GPerms permissions;
  static void members(auto& self, auto& v) {
    v("id", self.id);
    v("globalAliases", self.globalAliases);
    v("localAliases", self.localAliases);
    v("permissions", self.permissions);
  }
  bool operator==(const GKeyBucket&) const = default;
  const QString& identity() const { return id; }
  // The first global alias, else the first local alias, else the first 12 characters of the id.
  QString name() const;
};

struct GKeyInfo {
  QString accessKeyId;
  QString name;
  std::optional<QString> created;
  std::optional<QString> expiration;
  std::optional<QString> secretAccessKey;
  std::optional<bool> expired;
  GKeyPermissions permissions;
  QList<GKeyBucket> buckets;
  static void members(auto& self, auto& v) {
    v("accessKeyId", self.accessKeyId);
    v("name", self.name);
    v("created", self.created);
    v("expiration", self.expiration);
    v("secretAccessKey", self.secretAccessKey);
    v("expired", self.expired);
    v("permissions", self.permissions);
    v("buckets", self.buckets);
  }
  bool operator==(const GKeyInfo&) const = default;
};

// The answer of "CreateBucket": the new bucket's id.
struct GCreated {
  QString id;
  static void members(auto& self, auto& v) { v("id", self.id); }
};

namespace GarageTime {
// A Garage time: ISO 8601 with a zone, with or without a fraction (a fraction of 4 or more digits
// is cut to 3 first). Nothing when absent or unreadable; never an error.
std::optional<Timestamp> date(const std::optional<QString>& text);
// The date text of that time (abbreviated date and short time); nothing when there is no time.
std::optional<QString> text(const std::optional<QString>& text);
}  // namespace GarageTime

// Bucket order: by displayName, names as the file manager orders them, stable.
QList<GBucketSummary> sortedBuckets(QList<GBucketSummary> buckets);
// Key order: by name the same way, stable (an empty name comes first).
QList<GKeySummary> sortedKeys(QList<GKeySummary> keys);

}  // namespace vfsapp::garage
