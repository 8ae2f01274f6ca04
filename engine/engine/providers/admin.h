// Storage administration of S3-type connections: bucket settings, bucket deletion and object
// metadata. A connection's S3 client is in connections/s3access.h, keys in keys.h, bucket
// creation in buckets.h.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"
#include "base/timefmt.h"
#include "engine/connections/s3access.h"
#include "s3admin/client.h"
#include "s3admin/iam.h"
#include "s3admin/records.h"

namespace vfs::engine {

Result<s3admin::BucketSettings> getBucket(const Context& ctx, const std::string& connection,
                                          const std::string& path);
Result<s3admin::BucketSettings> updateBucket(const Context& ctx, const s3admin::BucketUpdate& u);
Status deleteBucket(const Context& ctx, const std::string& connection, const std::string& bucket,
                    bool force);

Result<s3admin::ObjectMeta> objectMeta(const Context& ctx, const std::string& connection,
                                       const std::string& path);
Result<s3admin::ObjectMeta> setObjectMeta(const Context& ctx, const s3admin::MetaUpdate& u);

}  // namespace vfs::engine
