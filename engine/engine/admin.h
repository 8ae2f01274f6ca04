// Storage administration of S3-type connections: bucket settings, object metadata, bucket
// creation and deletion, and (for AWS) IAM users and access keys.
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
Result<s3admin::Client> s3Client(const Context& ctx, const std::string& connection, const std::string& bucket);

// The cleaned path cut at its first "/" into bucket and key (key empty for a bare bucket).
std::pair<std::string, std::string> splitBucket(const std::string& path);

Result<s3admin::BucketSettings> GetBucket(const Context& ctx, const std::string& connection, const std::string& path);
Result<s3admin::BucketSettings> UpdateBucket(const Context& ctx, const s3admin::BucketUpdate& u);
Status DeleteBucket(const Context& ctx, const std::string& connection, const std::string& bucket, bool force);

Result<s3admin::ObjectMeta> ObjectMeta(const Context& ctx, const std::string& connection, const std::string& path);
Result<s3admin::ObjectMeta> SetObjectMeta(const Context& ctx, const s3admin::MetaUpdate& u);

struct StorageAdmin {
    std::string provider;    // "aws", "r2" or "s3"
    std::string keys;        // "iam", "r2" or empty
    std::string keysNote;
    std::string region;
    std::string currentKey;
};
Json toJson(const StorageAdmin& a);

struct AccessKey {
    std::string id, name, status;
    SysTime created{}, lastUsed{}, expires{};
    std::string user, scope, owner;
};
Json toJson(const AccessKey& k);

struct NewKey {
    AccessKey key;
    std::string secret;
    std::string token;
};
Json toJson(const NewKey& k);

struct KeyRequest {
    std::string connection, name, user, access;
    std::vector<std::string> buckets;
};
void decode(Decoder& d, KeyRequest& r);

struct KeyRef {
    std::string connection, id, user, owner;
    bool active = false;  // keys.setActive only
};
void decode(Decoder& d, KeyRef& r);

Result<StorageAdmin> AdminInfo(const Context& ctx, const std::string& connection);
Result<std::vector<std::string>> IAMUsers(const Context& ctx, const std::string& connection);
Result<std::vector<AccessKey>> ListKeys(const Context& ctx, const std::string& connection, const std::string& user);
Result<NewKey> CreateKey(const Context& ctx, const KeyRequest& r);
Status SetKeyActive(const Context& ctx, const KeyRef& r, bool active);
Status DeleteKey(const Context& ctx, const KeyRef& r);
// Creates a bucket (the name trimmed); for AWS in the requested region, else the connection's.
Status CreateBucket(const Context& ctx, const std::string& connection, const std::string& bucket,
                    const std::string& region);

}  // namespace vfs::engine
