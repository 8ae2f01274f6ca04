// Emptying an S3 bucket completely before it is removed: every unfinished multipart upload, every
// object version and every delete marker (what a plain delete of each key leaves in a bucket that
// keeps versions).
#pragma once

#include <string>

#include "base/context.h"
#include "base/result.h"
#include "s3admin/client.h"

namespace vfs::s3admin {

// Aborts every unfinished multipart upload, page after page (pageSize 0: the service's pages).
// A failure is its explain text.
Status abortUploads(const Context& ctx, const Client& c, const std::string& bucket,
                    int pageSize = 0);

// Deletes every version and delete marker of every key, one batch per listed page.
// A failure is its explain text; versions the service wouldn't delete are named.
Status deleteEveryVersion(const Context& ctx, const Client& c, const std::string& bucket,
                          int pageSize = 0);

}  // namespace vfs::s3admin
