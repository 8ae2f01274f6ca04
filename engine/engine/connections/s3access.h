// A connection's S3 API reached straight, beside the storage library: its section's values, its
// S3 client, and a path's bucket and key. Administration and resumable transfers both use them.
#pragma once

#include <string>
#include <utility>

#include "base/context.h"
#include "base/result.h"
#include "s3admin/client.h"

namespace vfs::engine {

// A getter over a connection's section in the configuration overlay (secrets included).
Result<s3admin::SectionGetter> sectionGetter(const Context& ctx, const std::string& connection);

// The S3 client of a connection ("this computer isn't an S3 connection" for "local"),
// re-targeted to the bucket's region when a bucket is given.
Result<s3admin::Client> s3Client(const Context& ctx, const std::string& connection,
                                 const std::string& bucket);

// The cleaned path cut at its first "/" into bucket and key (key empty for a bare bucket).
std::pair<std::string, std::string> splitBucket(const std::string& path);

}  // namespace vfs::engine
