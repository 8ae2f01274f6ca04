// What connections need of the Cloudflare API: R2 keys derived from an API token, the stored
// token, administrative access to the R2 account, and the bucket list when S3 keys can't list.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/result.h"
#include "engine/browse/entries.h"

namespace vfs::engine {

// With a token and no access_key_id in values: verifies the token with Cloudflare and sets
// access_key_id (the token's id) and secret_access_key (hex SHA-256 of the trimmed token).
Status r2Credentials(const Context& ctx, std::map<std::string, std::string>& values,
                     const std::string& token);

// The Cloudflare API token kept in the keyring for a connection ("" when none or unreadable).
std::string tokenFor(const std::string& connectionId);

// The account and its jurisdiction (both from the connection's R2 endpoint; "" for the default
// jurisdiction) and the token for administrative calls. Buckets live in one jurisdiction: every
// bucket and domain call names it.
struct R2Access {
  std::string account;
  std::string token;
  std::string jurisdiction;
};
Result<R2Access> r2Admin(const Context& ctx, const std::string& connection);

// The buckets of the connection's account through the Cloudflare API. tried is false when the
// connection has no token (nothing was asked).
struct R2BucketList {
  bool tried = false;
  std::vector<Entry> entries;
  std::optional<Error> error;
};
R2BucketList listR2Buckets(const Context& ctx, const std::string& connection);

// A failure that reads like a missing permission gets a hint about what public access needs.
Error r2TokenHint(const Error& e);
Status r2TokenHint(const Status& s);

}  // namespace vfs::engine
