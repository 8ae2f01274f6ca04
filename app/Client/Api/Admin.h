// The storage administration methods: what a connection allows, buckets and their settings.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "Client/Api/Api.h"
#include "Records/BucketSettings.h"
#include "Records/Location.h"
#include "Records/StorageAdmin.h"

namespace vfsapp::api::admin {

// {"connection": id}.
struct InfoParams {
  QString connection;
  static void members(auto& self, auto& v) { v("connection", self.connection); }
};

// A new bucket; `region` is always written, "" for the connection's own.
struct CreateParams {
  QString connection;
  QString bucket;
  QString region;
  static void members(auto& self, auto& v) {
    v("connection", self.connection);
    v("bucket", self.bucket);
    v("region", self.region);
  }
  bool operator==(const CreateParams&) const = default;
};

// `force` also removes everything in the bucket (every version) first.
struct DeleteParams {
  QString connection;
  QString bucket;
  bool force = false;
  static void members(auto& self, auto& v) {
    v("connection", self.connection);
    v("bucket", self.bucket);
    v("force", self.force);
  }
  bool operator==(const DeleteParams&) const = default;
};

// One part of a bucket's settings to write: exactly one of the four is present; the others are
// left out of the request. `stamps` holds that part's stamp as it was read: the engine writes
// nothing when the part changed since.
struct BucketUpdate {
  QString connection;
  QString path;
  std::optional<QList<CORSRule>> cors;
  std::optional<QList<LifecycleRule>> lifecycle;
  std::optional<QString> policy;
  std::optional<bool> versioning;
  std::optional<StringMap> stamps;
  static void members(auto& self, auto& v) {
    v("connection", self.connection);
    v("path", self.path);
    v("cors", self.cors);
    v("lifecycle", self.lifecycle);
    v("policy", self.policy);
    v("versioning", self.versioning);
    v("stamps", self.stamps);
  }
  bool operator==(const BucketUpdate&) const = default;
};

inline CallHandle info(Engine& engine, const InfoParams& params, QObject* context,
                       Done<StorageAdmin> done) {
  return engine.call<StorageAdmin>(QStringLiteral("admin.info"), params, context, std::move(done));
}
// The same accepting a null answer.
inline CallHandle infoOrNull(Engine& engine, const InfoParams& params, QObject* context,
                             Done<std::optional<StorageAdmin>> done) {
  return engine.call<std::optional<StorageAdmin>>(QStringLiteral("admin.info"), params, context,
                                                  std::move(done));
}

// A bucket's settings: `path` is the bucket's name.
inline CallHandle bucket(Engine& engine, const Location& at, QObject* context,
                         Done<BucketSettings> done) {
  return engine.call<BucketSettings>(QStringLiteral("bucket.get"), at, context, std::move(done));
}

// Writes one part and answers the bucket's settings read again.
inline CallHandle updateBucket(Engine& engine, const BucketUpdate& params, QObject* context,
                               Done<BucketSettings> done) {
  return engine.call<BucketSettings>(QStringLiteral("bucket.update"), params, context,
                                     std::move(done));
}

inline CallHandle createBucket(Engine& engine, const CreateParams& params, QObject* context,
                               Done<OK> done) {
  return engine.call<OK>(QStringLiteral("bucket.create"), params, context, std::move(done));
}

inline CallHandle deleteBucket(Engine& engine, const DeleteParams& params, QObject* context,
                               Done<OK> done) {
  return engine.call<OK>(QStringLiteral("bucket.delete"), params, context, std::move(done));
}

}  // namespace vfsapp::api::admin
