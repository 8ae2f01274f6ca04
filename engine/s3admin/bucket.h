// Bucket operations of the S3 client: head and region, creation, location, CORS, lifecycle,
// policy and versioning; and the settings record read and written as one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/result.h"
#include "s3admin/client.h"
#include "s3admin/failure.h"
#include "s3admin/records.h"

namespace vfs::s3admin {

// HEAD of a bucket; its value is the region the answer names (x-amz-bucket-region), maybe empty.
Outcome<std::string> headBucket(const Context& ctx, const Client& c, const std::string& bucket);
// Why S3 can't hold a new bucket of this name, or empty when it can: 3 to 63 lower-case letters,
// digits, dots and hyphens, starting and ending with a letter or digit, and not an IP address.
std::string bucketNameProblem(const std::string& name);
// Creates a bucket; a non-empty constraint goes into the request body, a non-empty signingRegion
// signs this one request. A name outside S3's rules is refused before anything is sent.
Done createBucket(const Context& ctx, const Client& c, const std::string& bucket,
                  const std::string& locationConstraint, const std::string& signingRegion);
Done deleteBucket(const Context& ctx, const Client& c, const std::string& bucket);
// The bucket's location constraint (empty for us-east-1).
Outcome<std::string> bucketLocation(const Context& ctx, const Client& c, const std::string& bucket);

Outcome<std::vector<CORSRule>> getCORS(const Context& ctx, const Client& c,
                                       const std::string& bucket);
Done putCORS(const Context& ctx, const Client& c, const std::string& bucket,
             const std::vector<CORSRule>& rules);
Done deleteCORS(const Context& ctx, const Client& c, const std::string& bucket);

Outcome<std::vector<LifecycleRule>> getLifecycle(const Context& ctx, const Client& c,
                                                 const std::string& bucket);
// Sends the rules as given (see writeLifecycle for ids and checks).
Done putLifecycle(const Context& ctx, const Client& c, const std::string& bucket,
                  const std::vector<LifecycleRule>& rules);
Done deleteLifecycle(const Context& ctx, const Client& c, const std::string& bucket);

Outcome<std::string> getPolicy(const Context& ctx, const Client& c, const std::string& bucket);
Done putPolicy(const Context& ctx, const Client& c, const std::string& bucket,
               const std::string& policy);
Done deletePolicy(const Context& ctx, const Client& c, const std::string& bucket);

// "Enabled", "Suspended", or empty for a bucket whose versioning was never set.
Outcome<std::string> getVersioning(const Context& ctx, const Client& c, const std::string& bucket);
Done putVersioning(const Context& ctx, const Client& c, const std::string& bucket,
                   const std::string& status);

// A client that talks to the bucket's own region: the region from the bucket's head, or from the
// x-amz-bucket-region header of a refused head; the same client when none is found or it is the
// same.
Client forBucket(const Context& ctx, const Client& c, const std::string& bucket);

// Every setting of a bucket; never fails: a part that can't be read is named in errors.
BucketSettings readSettings(const Context& ctx, const Client& c, const std::string& bucket);

// The writes of the settings: an empty list (or a blank policy) deletes that configuration;
// failures are the explain texts, or the refusal of invalid rules before anything is sent.
// With a stamp (the one readSettings gave for that part) the part is read again first and nothing
// is written when it can't be read or changed since.
Status writeCORS(const Context& ctx, const Client& c, const std::string& bucket,
                 const std::vector<CORSRule>& rules,
                 const std::optional<std::string>& stamp = std::nullopt);
// The lifecycle rules are always read again first (a failed read writes nothing): a rule whose
// record can't hold all it uses is copied from the bucket by its identity, with only its name and
// status taken from the record; any other change of it is refused. New rules without a name get
// one no other rule has; two rules of one name are refused.
Status writeLifecycle(const Context& ctx, const Client& c, const std::string& bucket,
                      const std::vector<LifecycleRule>& rules,
                      const std::optional<std::string>& stamp = std::nullopt);
// A policy over 20 KB is refused before anything is sent.
Status writePolicy(const Context& ctx, const Client& c, const std::string& bucket,
                   const std::string& policy,
                   const std::optional<std::string>& stamp = std::nullopt);
Status writeVersioning(const Context& ctx, const Client& c, const std::string& bucket,
                       bool enabled);

}  // namespace vfs::s3admin
