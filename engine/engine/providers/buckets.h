// Bucket creation on S3-type connections, through the Cloudflare API when an R2 key may not.
#pragma once

#include <string>

#include "base/context.h"
#include "base/result.h"

namespace vfs::engine {

// Creates a bucket (the name trimmed); for AWS in the requested region, else the connection's.
Status createBucket(const Context& ctx, const std::string& connection, const std::string& bucket,
                    const std::string& region);

}  // namespace vfs::engine
