// Bucket settings, bucket deletion and object metadata of S3-type connections.
#include "engine/providers/admin.h"

#include "engine/connections/resolve.h"
#include "library/rclone.h"
#include "rcfg/storage.h"
#include "s3admin/bucket.h"
#include "s3admin/object.h"
#include "s3admin/purge.h"
#include "store/connections.h"

namespace vfs::engine {

Result<s3admin::BucketSettings> getBucket(const Context& ctx, const std::string& connection,
                                          const std::string& path) {
  std::string bucket = splitBucket(path).first;
  if (bucket.empty()) return err("choose a bucket");
  auto c = s3Client(ctx, connection, bucket);
  if (!c) return c.error();
  return s3admin::readSettings(ctx, *c, bucket);
}

Result<s3admin::BucketSettings> updateBucket(const Context& ctx, const s3admin::BucketUpdate& u) {
  std::string bucket = splitBucket(u.path).first;
  if (bucket.empty()) return err("choose a bucket");
  auto c = s3Client(ctx, u.connection, bucket);
  if (!c) return c.error();
  // A part's stamp as the caller read it, when it sent one.
  auto stamp = [&u](const char* part) -> std::optional<std::string> {
    auto it = u.stamps.find(part);
    if (it == u.stamps.end()) return std::nullopt;
    return it->second;
  };
  // Fixed order; the first failure ends the call and what was written before it stays.
  if (u.cors) {
    auto s = s3admin::writeCORS(ctx, *c, bucket, *u.cors, stamp("cors"));
    if (!s) return s.error().wrap("CORS");
  }
  if (u.lifecycle) {
    auto s = s3admin::writeLifecycle(ctx, *c, bucket, *u.lifecycle, stamp("lifecycle"));
    if (!s) return s.error().wrap("lifecycle");
  }
  if (u.policy) {
    auto s = s3admin::writePolicy(ctx, *c, bucket, *u.policy, stamp("policy"));
    if (!s) return s.error().wrap("policy");
  }
  if (u.versioning) {
    auto s = s3admin::writeVersioning(ctx, *c, bucket, *u.versioning);
    if (!s) return s.error().wrap("versioning");
  }
  return s3admin::readSettings(ctx, *c, bucket);
}

Status deleteBucket(const Context& ctx, const std::string& connection, const std::string& bucket,
                    bool force) {
  auto root = rootFs(ctx, connection);
  if (!root) return root.error();
  if (!root->features.bucketBased) return err("this connection has no buckets");
  std::string name = clean(bucket);
  if (name.empty() || name.find('/') != std::string::npos)
    return err("not a bucket: " + store::quote(bucket));
  if (force && root->type == "s3") {
    // The library's purge deletes each current object, which in a bucket that keeps versions
    // only lays delete markers over them: remove every version and delete marker first, and
    // abort the unfinished uploads. A bucket that never kept versions is left to the purge;
    // its unfinished uploads are aborted where the service lets us.
    auto c = s3Client(ctx, connection, name);
    if (!c) return c.error();
    auto versioning = s3admin::getVersioning(ctx, *c, name);
    bool versioned = versioning.ok() && !versioning->empty();
    Status aborted = s3admin::abortUploads(ctx, *c, name);
    if (!aborted.ok() && (versioned || ctx.cancelled())) return aborted.error();
    if (versioned) VFS_TRY(s3admin::deleteEveryVersion(ctx, *c, name));
  }
  auto r = library::Rclone::shared().call(ctx, force ? "operations/purge" : "operations/rmdir",
                                          {{"fs", root->fs}, {"remote", name}});
  if (!r) return r.error();
  return Status::success();
}

Result<s3admin::ObjectMeta> objectMeta(const Context& ctx, const std::string& connection,
                                       const std::string& path) {
  auto [bucket, key] = splitBucket(path);
  if (key.empty()) return err("choose a file");
  auto c = s3Client(ctx, connection, bucket);
  if (!c) return c.error();
  return s3admin::readObjectMeta(ctx, *c, bucket, key);
}

Result<s3admin::ObjectMeta> setObjectMeta(const Context& ctx, const s3admin::MetaUpdate& u) {
  auto [bucket, key] = splitBucket(u.path);
  if (key.empty()) return err("choose a file");
  auto c = s3Client(ctx, u.connection, bucket);
  if (!c) return c.error();
  VFS_TRY(s3admin::writeObjectMeta(ctx, *c, bucket, key, u.meta));
  return s3admin::readObjectMeta(ctx, *c, bucket, key);
}

}  // namespace vfs::engine
