#include "engine/providers/buckets.h"

#include "base/strings.h"
#include "engine/browse/listhooks.h"
#include "engine/connections/s3access.h"
#include "engine/providers/cloudflare.h"
#include "engine/providers/keys.h"
#include "engine/providers/r2.h"
#include "s3admin/bucket.h"
#include "s3admin/errors.h"

namespace vfs::engine {

Status createBucket(const Context& ctx, const std::string& connection, const std::string& bucket,
                    const std::string& region) {
  std::string name = trimLine(bucket);
  if (name.empty() || name.find('/') != std::string::npos)
    return err("a bucket needs a name without slashes");
  // Refused before anything is sent: a service may take a name outside the rules and keep it
  // percent-encoded ("My%20Photos").
  if (std::string why = s3admin::bucketNameProblem(name); !why.empty())
    return err("can't create the bucket \"" + name + "\": " + why);
  auto info = adminInfo(ctx, connection);
  if (!info) return info.error();
  auto c = s3Client(ctx, connection, "");
  if (!c) return c.error();
  std::string constraint, signing;
  if (info->provider == "aws") {
    signing = trimLine(region).empty() ? info->region : trimLine(region);
    if (signing != "us-east-1") constraint = signing;
  }
  auto made = s3admin::createBucket(ctx, *c, name, constraint, signing);
  if (made.ok()) return Status::success();
  Error s3 = s3admin::readableError("S3", made.error(), name);
  if (made.error().cancelled || info->provider != "r2" || trimLine(tokenFor(connection)).empty())
    return s3;
  // An R2 key without bucket rights: the account's API token may create it instead.
  auto admin = r2Admin(ctx, connection);
  if (!admin) return s3;
  auto viaApi = r2CreateBucket(ctx, admin->account, admin->token, name, admin->jurisdiction);
  if (!viaApi) return err(s3.message + " (Cloudflare API: " + viaApi.error().message + ")");
  return Status::success();
}

namespace {

// A bucket made at a connection's root, as a folder of the browser, takes the connection's region.
[[maybe_unused]] const bool kBucketMaker = setBucketMaker(
    [](const Context& ctx, const std::string& connection, const std::string& bucket) {
      return createBucket(ctx, connection, bucket, "");
    });

}  // namespace

}  // namespace vfs::engine
