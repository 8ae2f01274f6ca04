// R2 API tokens as a connection's access keys: listed from the account and the user, with the
// scope of each in words; created with the permission groups of an access level; deleted.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"
#include "engine/providers/keyrecords.h"

namespace vfs::engine {

// The scope of a Cloudflare token record in words ("Object Read · a, b"), and whether any
// allowing policy grants an R2 permission group (isR2 false: not an R2 token).
struct R2Scope {
  std::string text;
  bool isR2 = false;
};
R2Scope r2Scope(const Json& token);

// The access key of a token record; owner is "account" or "user".
AccessKey r2Key(const Json& token, const std::string& owner);

// The R2 tokens of the account and of the user, sorted by lower-cased name.
Result<std::vector<AccessKey>> r2Tokens(const Context& ctx, const std::string& connection);

// A new token named name with access "admin-read", "admin-write", "object-read" or
// "object-write" (object access on the named buckets, or the whole account when none); the
// account first, then the user. The answer carries the token's value and S3 secret, once.
Result<NewKey> r2CreateToken(const Context& ctx, const std::string& connection,
                             const std::string& name, const std::string& access,
                             const std::vector<std::string>& buckets);

// Deletes a token: the user's when owner is "user", else the account's.
Status r2DeleteToken(const Context& ctx, const std::string& connection, const std::string& id,
                     const std::string& owner);

}  // namespace vfs::engine
