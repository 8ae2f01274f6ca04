// Object operations of the S3 client: put, get, delete, head with its metadata record, and the
// in-place copy that replaces an object's headers and user metadata.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/result.h"
#include "s3admin/client.h"
#include "s3admin/failure.h"
#include "s3admin/records.h"

namespace vfs::s3admin {

// The largest object one copy request may copy, so the largest whose metadata can be replaced.
inline constexpr int64_t kMaxCopySize = 5368709120;  // 5 GiB

// Each "/"-separated segment of the key percent-encoded (RFC 3986), joined again with "/".
std::string escapeKey(const std::string& key);

// PUT of a whole object; extra headers (Content-Type, x-amz-meta-*, …) go with it. Its value is
// the entity tag as the service gives it.
Outcome<std::string> putObject(const Context& ctx, const Client& c, const std::string& bucket,
                               const std::string& key, std::string_view body,
                               const Pairs& headers = {});
Outcome<std::string> getObject(const Context& ctx, const Client& c, const std::string& bucket,
                               const std::string& key);
Done deleteObject(const Context& ctx, const Client& c, const std::string& bucket,
                  const std::string& key);

// HEAD of an object as its metadata record (absent headers empty, absent size 0, entity tag
// without quotes, user metadata keys without "x-amz-meta-").
Outcome<ObjectMeta> headObject(const Context& ctx, const Client& c, const std::string& bucket,
                               const std::string& key);

// The object's metadata; a failure as its explain text.
Result<ObjectMeta> readObjectMeta(const Context& ctx, const Client& c, const std::string& bucket,
                                  const std::string& key);

// Replaces the five headers and the user metadata by copying the object onto itself (empty
// headers are removed, the storage class is kept). Objects over 5 GiB are refused before any copy.
Status writeObjectMeta(const Context& ctx, const Client& c, const std::string& bucket,
                       const std::string& key, const ObjectMeta& meta);

}  // namespace vfs::s3admin
