// Storage administration of S3-type connections: the S3 client of a connection, bucket settings,
// bucket deletion and object metadata. Keys are in keys.h, bucket creation in buckets.h.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"
#include "base/timefmt.h"
#include "s3admin/client.h"
#include "s3admin/iam.h"
#include "s3admin/records.h"

namespace vfs::engine {

// A getter over a connection's section in the configuration overlay (secrets included).
Result<s3admin::SectionGetter> sectionGetter(const Context& ctx, const std::string& connection);

// The S3 client of a connection ("this computer isn't an S3 connection" for "local"),
// re-targeted to the bucket's region when a bucket is given.
Result<s3admin::Client> s3Client(const Context& ctx, const std::string& connection,
                                 const std::string& bucket);

// The cleaned path cut at its first "/" into bucket and key (key empty for a bare bucket).
std::pair<std::string, std::string> splitBucket(const std::string& path);

Result<s3admin::BucketSettings> GetBucket(const Context& ctx, const std::string& connection,
                                          const std::string& path);
Result<s3admin::BucketSettings> UpdateBucket(const Context& ctx, const s3admin::BucketUpdate& u);
Status DeleteBucket(const Context& ctx, const std::string& connection, const std::string& bucket,
                    bool force);

Result<s3admin::ObjectMeta> ObjectMeta(const Context& ctx, const std::string& connection,
                                       const std::string& path);
Result<s3admin::ObjectMeta> SetObjectMeta(const Context& ctx, const s3admin::MetaUpdate& u);

}  // namespace vfs::engine
