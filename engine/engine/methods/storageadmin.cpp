/*
 * Fills the method table with the handlers for buckets, object metadata, server information and
 * access keys. Most decode a request, call one provider function and wrap its result as JSON, an
 * ok or the error. bucket.get does more: when parts of its answer failed, it checks that the
 * bucket still exists before it replies. Nothing is kept between requests, and each handler gets
 * the connection from its own request.
 */
#include "engine/methods/storageadmin.h"

#include "engine/browse/browse.h"
#include "engine/providers/admin.h"
#include "engine/providers/buckets.h"
#include "engine/providers/keys.h"
#include "rpc/answers.h"
#include "s3admin/errors.h"
#include "rpc/params.h"

namespace vfs::engine {

namespace {

struct UserParams {
  std::string connection;
  std::string user;
};
void decode(Decoder& d, UserParams& p) { d.get("connection", p.connection).get("user", p.user); }

// Shared by bucket.create and bucket.delete; each ignores the field marked for the other.
struct BucketParams {
  std::string connection;
  std::string bucket;
  std::string region;  // bucket.create
  // Starts as false, so a forced deletion has to be asked for.
  bool force = false;  // bucket.delete
};
void decode(Decoder& d, BucketParams& p) {
  d.get("connection", p.connection)
      .get("bucket", p.bucket)
      .get("region", p.region)
      .get("force", p.force);
}

}  // namespace

void addStorageAdminMethods(rpc::MethodTable& t) {
  using rpc::ConnectionParams;
  using rpc::jsonOr;
  using rpc::okOr;
  using s3admin::BucketUpdate;
  using s3admin::MetaUpdate;
  t["bucket.get"] = rpc::bind<Location>([](const Context& ctx, const Location& p) -> Result<Json> {
    // The result can fail as a whole, or succeed while its errors list names parts that couldn't
    // be read. The check below is for the second case; a whole failure goes straight to jsonOr.
    auto got = getBucket(ctx, p.connection, p.path);
    // A bucket deleted behind the caller fails once instead of in every part.
    if (got && !got->errors.empty()) {
      // The extra check costs a request, so it is made only when some part failed. Without a
      // client it is skipped and the partial answer goes out with its errors. If the check itself
      // fails, VFS_TRY returns that error in place of the partial answer.
      if (auto c = s3Client(ctx, p.connection, ""); c.ok())
        VFS_TRY(s3admin::bucketStillThere(ctx, *c, splitBucket(p.path).first));
    }
    // Moved because the bucket's details aren't needed here again.
    return jsonOr(std::move(got));
  });
  t["bucket.update"] =
      rpc::bind<BucketUpdate>([](const Context& ctx, const BucketUpdate& p) -> Result<Json> {
        return jsonOr(updateBucket(ctx, p));
      });
  t["bucket.delete"] =
      rpc::bind<BucketParams>([](const Context& ctx, const BucketParams& p) -> Result<Json> {
        return okOr(deleteBucket(ctx, p.connection, p.bucket, p.force));
      });
  t["bucket.create"] =
      rpc::bind<BucketParams>([](const Context& ctx, const BucketParams& p) -> Result<Json> {
        return okOr(createBucket(ctx, p.connection, p.bucket, p.region));
      });
  t["object.meta"] = rpc::bind<Location>([](const Context& ctx, const Location& p) -> Result<Json> {
    return jsonOr(objectMeta(ctx, p.connection, p.path));
  });
  t["object.setMeta"] =
      rpc::bind<MetaUpdate>([](const Context& ctx, const MetaUpdate& p) -> Result<Json> {
        return jsonOr(setObjectMeta(ctx, p));
      });
  t["admin.info"] = rpc::bind<ConnectionParams>(
      [](const Context& ctx, const ConnectionParams& p) -> Result<Json> {
        return jsonOr(adminInfo(ctx, p.connection));
      });
  t["keys.users"] = rpc::bind<ConnectionParams>(
      [](const Context& ctx, const ConnectionParams& p) -> Result<Json> {
        // The error is returned before the list is read; on success the users go out as a bare
        // JSON value, not inside an object.
        auto users = iamUsers(ctx, p.connection);
        if (!users) return users.error();
        return Json(*users);
      });
  t["keys.list"] =
      rpc::bind<UserParams>([](const Context& ctx, const UserParams& p) -> Result<Json> {
        return jsonOr(listKeys(ctx, p.connection, p.user));
      });
  t["keys.create"] =
      rpc::bind<KeyRequest>([](const Context& ctx, const KeyRequest& p) -> Result<Json> {
        return jsonOr(createKey(ctx, p));
      });
  // The wanted state travels in the same struct as the key's reference, so one method both enables
  // and disables.
  t["keys.setActive"] = rpc::bind<KeyRef>([](const Context& ctx, const KeyRef& p) -> Result<Json> {
    return okOr(setKeyActive(ctx, p, p.active));
  });
  t["keys.delete"] = rpc::bind<KeyRef>(
      [](const Context& ctx, const KeyRef& p) -> Result<Json> { return okOr(deleteKey(ctx, p)); });
}

}  // namespace vfs::engine
